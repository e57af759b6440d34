-- The suite's schema as this client reads and writes it: one text for SQLite
-- and PostgreSQL alike, run statement by statement through the client's own
-- database layer. Dates and times are text ("yyyy-mm-dd", "hh:mm:ss", the
-- server's date-time "yyyy-mm-ddhh:mm:ss" or with a blank), counters and
-- amounts numbers, flags and codes text. Constraint names are those the
-- error reporter knows; a foreign key is named FK_<child>_RE_<parent>, so that
-- a refused delete names the table whose row is still referenced.

-- System: messages, parameters, workers and their rights and workstations ---

CREATE TABLE msg_mst (
    msg_id          varchar(6)   CONSTRAINT pk_msg_mst PRIMARY KEY,
    msg_content     varchar(500)
);

CREATE TABLE sys_comm_para (
    sys_para_code   varchar(10)  CONSTRAINT pk_sys_comm_para PRIMARY KEY,
    sys_para_name   varchar(100),
    sys_para_value  varchar(4000)
);

CREATE TABLE lib_worker (
    wkr_no          varchar(10)  CONSTRAINT pk_lib_worker PRIMARY KEY,
    wkr_name        varchar(40),
    password        varchar(128),
    wkr_flag        varchar(1),
    code2           varchar(1),
    wkr_email       varchar(100),
    wkr_tele        varchar(40)
);

CREATE TABLE user_auth_lst (
    wkr_no          varchar(10)  NOT NULL CONSTRAINT fk_user_auth_lst_re_lib_worker REFERENCES lib_worker (wkr_no),
    modu_code       varchar(4)   NOT NULL,
    CONSTRAINT pk_user_auth_lst PRIMARY KEY (wkr_no, modu_code)
);

CREATE TABLE location_lst (
    location          varchar(10)  CONSTRAINT pk_location_lst PRIMARY KEY,
    location_name     varchar(60),
    location_property varchar(10),
    short_loca_name   varchar(20),
    lend_location     varchar(500),
    ret_location      varchar(500),
    fine_location     varchar(500),
    group_id          varchar(10),
    location_dept     varchar(60)
);

CREATE TABLE location_sort (
    location        varchar(10)  NOT NULL,
    oper_type       varchar(2)   NOT NULL,
    sequence        numeric(6),
    CONSTRAINT pk_location_sort PRIMARY KEY (location, oper_type)
);

CREATE TABLE loca_group (
    group_id        varchar(10)  CONSTRAINT pk_loca_group PRIMARY KEY,
    group_name      varchar(60),
    use_flag        varchar(1)
);

CREATE TABLE loca_comp_lst (
    comp_name       varchar(64)  CONSTRAINT pk_loca_comp_lst PRIMARY KEY,
    location        varchar(10)
);

CREATE TABLE user_comp_lst (
    wkr_no          varchar(10)  NOT NULL,
    comp_name       varchar(64)  NOT NULL,
    CONSTRAINT pk_user_comp_lst PRIMARY KEY (wkr_no, comp_name)
);

CREATE TABLE user_location (
    wkr_no          varchar(10)  NOT NULL,
    location        varchar(10)  NOT NULL,
    CONSTRAINT pk_user_location PRIMARY KEY (wkr_no, location)
);

CREATE TABLE log_type (
    log_type        varchar(5)   CONSTRAINT pk_log_type PRIMARY KEY,
    log_name        varchar(60),
    data_name1      varchar(40),
    data_name2      varchar(40),
    data_name3      varchar(40)
);

CREATE TABLE log_detl (
    log_date        varchar(10),
    log_time        varchar(8),
    log_type        varchar(5),
    wkr_no          varchar(10),
    computer        varchar(64),
    location_name   varchar(60),
    marc_rec_no     varchar(10),
    prop_no         varchar(20),
    cert_id         varchar(20),
    data1           varchar(200),
    data2           varchar(200),
    data3           varchar(200)
);
-- The log statistics count a range of days by log type, worker and
-- computer: the index holds all four, so the count reads it alone.
CREATE INDEX log_detl_date_idx ON log_detl (log_date, log_type, wkr_no, computer);
-- The log search lists a range of days oldest first, and most often one
-- worker's rows: read in the order of these indexes, its first screen comes
-- without sorting the range.
CREATE INDEX log_detl_time_idx ON log_detl (log_date, log_time);
CREATE INDEX log_detl_worker_idx ON log_detl (wkr_no, log_date, log_time);

CREATE TABLE job_type (
    job_type        varchar(3)   CONSTRAINT pk_job_type PRIMARY KEY,
    job_name        varchar(40)
);

-- Workload counters, one row per worker, job and day.
CREATE TABLE wkr_job_qty (
    job_type        varchar(3)   NOT NULL,
    wkr_no_f        varchar(10)  NOT NULL,
    oper_date       varchar(10)  NOT NULL,
    kind            numeric(9),
    volume          numeric(9),
    amount          numeric(14,2),
    CONSTRAINT pk_wkr_job_qty PRIMARY KEY (wkr_no_f, job_type, oper_date)
);

-- The keep-alive timer counts this table's rows.
CREATE TABLE hanzi (
    hz              varchar(2),
    py              varchar(10)
);

-- NLS_DATABASE_PARAMETERS, which the client asks for the server's version,
-- is the database layer's: every session has it, whatever the schema holds.

-- Code tables ---------------------------------------------------------------

CREATE TABLE circ_rule (
    rule_no             varchar(10)  CONSTRAINT pk_circ_rule PRIMARY KEY,
    rule_name           varchar(50),
    time_unit           varchar(1),
    norm_term           numeric(6),
    limt_lend_qty       numeric(6),
    max_lend_qty        numeric(6),
    perg_ysno           varchar(1),
    renew_ysno          varchar(1),
    max_renew_times     numeric(4),
    renew_bef_exp_days  numeric(4),
    fst_renew_days      numeric(4),
    add_renew_days      numeric(4),
    preg_keep_days      numeric(4),
    min_use_days        numeric(4),
    use_bef_exp_days    numeric(4),
    use_aft_asback_days numeric(4),
    max_excd_times      numeric(4),
    fst_notice          numeric(4),
    snd_notice          numeric(4),
    thd_notice          numeric(4),
    unfine_ext_days     numeric(4),
    fst_fine_days       numeric(4),
    fst_fine_price      numeric(7,2),
    other_fine_price    numeric(5,2),
    tech_fee            numeric(5,2),
    serv_fee            numeric(5,2),
    fst_notice_no       varchar(10),
    snd_notice_no       varchar(10),
    thd_notice_no       varchar(10),
    preg_notice_no      varchar(10),
    keep_book_qty       numeric(4),
    renew_calc_flag     varchar(1),
    rule_flag           varchar(1),
    reg_day             varchar(10),
    upt_day             varchar(10),
    resp_wkr            varchar(10),
    rele_keep_days      numeric(4)
);

CREATE TABLE rule_comp (
    no                  numeric(9)   CONSTRAINT pk_rule_comp PRIMARY KEY,
    rule_no             varchar(10),
    loca_code_c         varchar(200),
    circ_type_code_c    varchar(200),
    redr_type_code_c    varchar(200),
    r_dep_id            varchar(100)
);

CREATE TABLE stat_type_code (
    stat_type_code  varchar(4)   CONSTRAINT pk_stat_type_code PRIMARY KEY,
    stat_type_name  varchar(40)
);

CREATE TABLE circ_type_code (
    circ_type_code  varchar(4)   CONSTRAINT pk_circ_type_code PRIMARY KEY,
    circ_type_name  varchar(40),
    remark          varchar(200),
    code_use_flag   varchar(1)
);

CREATE TABLE circ_type_sort (
    cls_id          varchar(10)  NOT NULL,
    circ_type_code  varchar(4)   NOT NULL,
    class           varchar(20),
    CONSTRAINT pk_circ_type_sort PRIMARY KEY (cls_id, circ_type_code)
);

CREATE TABLE classifica_code (
    cls_id          varchar(10)  CONSTRAINT pk_classifica_code PRIMARY KEY,
    cls_name        varchar(60),
    marc_field      varchar(20),
    code_use_flag   varchar(1)
);

CREATE TABLE cls_group (
    grp_code        varchar(10)  CONSTRAINT pk_cls_group PRIMARY KEY,
    grp_name        varchar(60)
);

CREATE TABLE stat_template (
    template_no     varchar(10)  NOT NULL,
    template_name   varchar(60),
    cls_id          varchar(10)
);

CREATE TABLE doc_type_code (
    doc_type_code   varchar(2)   CONSTRAINT pk_doc_type_code PRIMARY KEY,
    doc_type_name   varchar(40),
    doc_type_prop   varchar(10),
    doc_type_sort   numeric(4),
    code_use_flag   varchar(1)
);

CREATE TABLE carrier_code (
    carrier_code    varchar(4)   CONSTRAINT pk_carrier_code PRIMARY KEY,
    carrier_name    varchar(40),
    code_use_flag   varchar(1)
);

CREATE TABLE get_mode_code (
    get_mode_code   varchar(4)   CONSTRAINT pk_get_mode_code PRIMARY KEY,
    get_mode_name   varchar(40),
    code_use_flag   varchar(1)
);

CREATE TABLE language_code (
    lang_code       varchar(3)   CONSTRAINT pk_language_code PRIMARY KEY,
    lang_name       varchar(40),
    code_use_flag   varchar(1)
);

CREATE TABLE country_code (
    country_code    varchar(2)   CONSTRAINT pk_country_code PRIMARY KEY,
    country_name    varchar(40),
    code_use_flag   varchar(1)
);

CREATE TABLE reader_type (
    redr_type_code      varchar(4)   CONSTRAINT pk_reader_type PRIMARY KEY,
    redr_type_name      varchar(40),
    chk_validity_period varchar(1),
    max_lend_qty        numeric(4),
    max_debt_amt        numeric(10,2),
    max_preg_qty        numeric(4),
    max_preg_days       numeric(4),
    deposit_base        numeric(10,2),
    deposit_ratio       numeric(6,2),
    redr_attr_1         varchar(40),
    redr_attr_2         varchar(40),
    redr_attr_3         varchar(40),
    union_circ_flag     varchar(1),
    max_rele_qty        numeric(4),
    max_rele_days       numeric(4),
    remark              varchar(200),
    code_use_flag       varchar(1)
);

CREATE TABLE lend_grd (
    lend_grd        varchar(4)   CONSTRAINT pk_lend_grd PRIMARY KEY,
    remark          varchar(40),
    code_use_flag   varchar(1)
);

CREATE TABLE violate_code (
    volt_code       varchar(4)   CONSTRAINT pk_violate_code PRIMARY KEY,
    volt_name       varchar(40),
    df_type         varchar(2),
    df_value        numeric(10,2),
    code_use_flag   varchar(1)
);

-- Closed periods (inclusive) and weekly opening times of a location.
CREATE TABLE close_day (
    close_bgn_day   varchar(10)  NOT NULL,
    close_end_day   varchar(10)  NOT NULL,
    ext_days        numeric(4),
    location        varchar(10)  NOT NULL
);

CREATE TABLE open_time (
    morn_open_time  varchar(5),
    aftn_open_time  varchar(5),
    even_open_time  varchar(5),
    week            varchar(3)   NOT NULL,
    location        varchar(10)  NOT NULL,
    CONSTRAINT pk_open_time PRIMARY KEY (location, week)
);

CREATE TABLE department (
    dep_id          varchar(10)  CONSTRAINT pk_department PRIMARY KEY,
    dep_name        varchar(60),
    use_flag        varchar(1)
);

CREATE TABLE group_rule_comp (
    r_group_id          varchar(10),
    redr_type_code_r    varchar(4),
    max_lend_qty        numeric(4),
    circ_type_code_r    varchar(4)
);

CREATE TABLE limit_type (
    limit_type_code varchar(4)   CONSTRAINT pk_limit_type PRIMARY KEY,
    limit_type_name varchar(40),
    limit_use_flag  varchar(1)
);

-- Values offered by the reader search's condition lists (types '11' to '15').
CREATE TABLE tmp_itemlist (
    itemtype        varchar(2)   NOT NULL,
    itemcontent     varchar(60)  NOT NULL
);

-- MARC records -----------------------------------------------------------------

CREATE TABLE marc (
    marc_rec_no     varchar(10)  CONSTRAINT pk_marc PRIMARY KEY,
    marc_type       varchar(1),
    doc_type_code   varchar(2),
    lang_code       varchar(3),
    country_code    varchar(2),
    marc_use_flag   varchar(1),
    cata_oper       varchar(10),
    cata_date       varchar(10),
    create_oper     varchar(10),
    create_date     varchar(10),
    opac_flag       varchar(1),
    catalog_level   varchar(1),
    m_call_no       varchar(60),
    m_title         varchar(400),
    m_author        varchar(200),
    m_publisher     varchar(200),
    m_pub_year      varchar(10),
    m_isbn          varchar(40),
    m_classno       varchar(40)
);

-- The record text in pieces; each piece column holds at most 2000 bytes of the
-- code page, which is how the client knows the storage is not Unicode.
CREATE TABLE marc_data (
    marc_rec_no     varchar(10)  NOT NULL CONSTRAINT fk_marc_data_re_marc REFERENCES marc (marc_rec_no),
    data_serial     numeric(4)   NOT NULL,
    marc01          varchar(2000),
    marc02          varchar(2000),
    marc03          varchar(2000),
    CONSTRAINT pk_marc_data PRIMARY KEY (marc_rec_no, data_serial)
);

CREATE TABLE marc_idx (
    marc_rec_no     varchar(10)  NOT NULL,
    marc_idx_grp    varchar(2)   NOT NULL,
    marc_idx_cont   varchar(60)  NOT NULL
);
-- A search by a term's prefix asks for the titles' numbers alone: with the
-- number in the index the search reads the index only, not a table block
-- per hit, which on a large catalogue is most of the search.
CREATE INDEX marc_idx_term_idx ON marc_idx (marc_idx_grp, marc_idx_cont, marc_rec_no);
CREATE INDEX marc_idx_record_idx ON marc_idx (marc_rec_no);

CREATE TABLE marc_idx_para (
    marc_type_id        varchar(1)   NOT NULL,
    use_type            varchar(1)   NOT NULL,
    marc_idx_grp        varchar(2)   NOT NULL,
    marc_idx_grp_name   varchar(40),
    stopword_flag       numeric(1),
    marc_field          varchar(200),
    CONSTRAINT pk_marc_idx_para PRIMARY KEY (marc_type_id, use_type, marc_idx_grp)
);

CREATE TABLE title_field (
    marc_type_id    varchar(1)   NOT NULL,
    marc_field      varchar(4)   NOT NULL,
    serial          numeric(4)   NOT NULL
);

CREATE TABLE stopword (
    stopword_type   varchar(1)   CONSTRAINT pk_stopword PRIMARY KEY,
    stopword_cont   varchar(2000)
);

CREATE TABLE asord_marc (
    asord_marc_rec_no varchar(10) CONSTRAINT pk_asord_marc PRIMARY KEY,
    doc_type_code   varchar(2),
    marc_type       varchar(1),
    lang_code       varchar(3),
    country_code    varchar(2),
    m_call_no       varchar(60),
    m_title         varchar(400),
    m_author        varchar(200),
    m_publisher     varchar(200),
    m_pub_year      varchar(10),
    m_isbn          varchar(40)
);

-- Titles and copies -------------------------------------------------------------

CREATE TABLE call_no_lst (
    call_no             varchar(60)  CONSTRAINT pk_call_no_lst PRIMARY KEY,
    marc_rec_no         varchar(10)  CONSTRAINT fk_call_no_lst_re_marc REFERENCES marc (marc_rec_no),
    circ_type_code      varchar(4),
    lend_grd            varchar(4),
    cls_id              varchar(10),
    year_circ_times     numeric(9),
    total_circ_times    numeric(9),
    year_read_times     numeric(9),
    total_read_times    numeric(9),
    year_preg_times     numeric(9),
    total_preg_times    numeric(9)
);
CREATE INDEX call_no_lst_marc_idx ON call_no_lst (marc_rec_no);
-- The title search by call number asks for the titles' numbers alone: with
-- the number in the index the search reads the index only, not a table block
-- per hit (74,271 hits of a two-character prefix on a million-copy library).
-- A title's own call numbers keep coming in the order they were added.
CREATE INDEX call_no_lst_title_idx ON call_no_lst (call_no, marc_rec_no);

-- The holdings register: one row per copy ever accessioned.
CREATE TABLE indi_acct (
    prop_no             varchar(20)  CONSTRAINT pk_indi_acct PRIMARY KEY,
    bar_code            varchar(20),
    call_no             varchar(60)  CONSTRAINT fk_indi_acct_re_call_no_lst REFERENCES call_no_lst (call_no),
    marc_rec_no         varchar(10),
    dis_location        varchar(10),
    cur_loca            varchar(10),
    year                varchar(10),
    vol_peri            varchar(20),
    book_stat_code      varchar(2),
    price               varchar(20),
    carrier_code        varchar(4),
    attachment          varchar(60),
    shelf_no            varchar(30),
    in_date             varchar(10),
    rec_flag_upt_date   varchar(10),
    resp_wkr            varchar(10),
    remark              varchar(200)
);
CREATE UNIQUE INDEX indi_barcode_idx ON indi_acct (bar_code);
CREATE INDEX indi_acct_marc_idx ON indi_acct (marc_rec_no);
CREATE INDEX indi_acct_call_no_idx ON indi_acct (call_no, dis_location);

-- The circulating copies.
CREATE TABLE item (
    prop_no             varchar(20)  CONSTRAINT pk_item PRIMARY KEY,
    marc_rec_no         varchar(10),
    call_no             varchar(60)  CONSTRAINT fk_item_re_call_no_lst REFERENCES call_no_lst (call_no),
    location            varchar(10),
    cur_loca            varchar(10),
    bar_code            varchar(20),
    book_stat_code      varchar(2),
    book_lend_flag      varchar(1),
    attachment          varchar(60),
    price               varchar(20),
    in_date             varchar(10),
    year                varchar(10),
    vol_peri            varchar(20),
    carrier_code        varchar(4),
    rec_flag_upt_date   varchar(10),
    resp_wkr            varchar(10),
    year_circ_times     numeric(9),
    total_circ_times    numeric(9),
    fst_use_date        varchar(10),
    last_use_date       varchar(10)
);
CREATE INDEX item_barcode_idx ON item (bar_code);
CREATE INDEX item_call_no_idx ON item (call_no, location);
CREATE INDEX item_marc_idx ON item (marc_rec_no);
-- The copies of one location: the arrival manager's expiry batch finds its
-- rows through "prop_no IN (SELECT prop_no FROM item WHERE location = ...)"
-- while it holds the write lock, and the arrival and e-mail lists join on it.
CREATE INDEX item_location_idx ON item (location, prop_no);

CREATE TABLE deal_batch_lst (
    deal_batch_no   varchar(20)  CONSTRAINT pk_deal_batch_lst PRIMARY KEY,
    deal_stat_flag  varchar(1)
);

CREATE TABLE deal_log (
    prop_no         varchar(20),
    deal_type_code  varchar(2),
    deal_batch_no   varchar(20),
    log_date        varchar(10),
    source_state    varchar(2),
    fee             numeric(10,2),
    book_target     varchar(100),
    resp_wkr        varchar(10),
    remark          varchar(200)
);
CREATE INDEX deal_log_prop_idx ON deal_log (prop_no);

CREATE TABLE goto_batch (
    batch_no        varchar(20)  CONSTRAINT pk_goto_batch PRIMARY KEY,
    dst_loca        varchar(10),
    remark          varchar(200)
);

CREATE TABLE goto_detl (
    prop_no         varchar(20),
    batch_no        varchar(20),
    deal_date       varchar(10),
    src_loca        varchar(10),
    src_book_stat   varchar(2),
    dst_book_stat   varchar(2),
    wkr_no          varchar(10)
);
CREATE INDEX goto_detl_prop_idx ON goto_detl (prop_no);

-- Readers -----------------------------------------------------------------------

CREATE TABLE reader (
    cert_id             varchar(20)  CONSTRAINT pk_reader PRIMARY KEY,
    name                varchar(40),
    sex                 varchar(1),
    id_card             varchar(20),
    birthday            varchar(10),
    redr_type_code      varchar(4),
    lend_grd            varchar(4),
    education           varchar(20),
    occupation          varchar(40),
    duty                varchar(40),
    position            varchar(40),
    dept                varchar(60),
    code01              varchar(40),
    r_dep_id            varchar(10),
    address             varchar(100),
    postcode            varchar(10),
    tele                varchar(40),
    mobile              varchar(20),
    email               varchar(100),
    code02              varchar(40),
    code03              varchar(40),
    code04              varchar(40),
    code05              varchar(40),
    code06              varchar(40),
    password            varchar(128),
    remark              varchar(400),
    redr_reg_day        varchar(10),
    redr_del_day        varchar(10),
    redr_flag           varchar(1),
    deposit             numeric(12,2),
    obligate            numeric(12,2),
    volt_flag           varchar(4),
    debt_flag           numeric(12,2),
    total_lend_qty      numeric(9),
    year_lend_qty       numeric(9),
    credit_num          numeric(9),
    credit_total_num    numeric(9)
);
CREATE INDEX reader_id_card_idx ON reader (id_card);
CREATE INDEX reader_name_idx ON reader (name);
-- The reader look-up by name compares the name upper-cased, so that Latin
-- letters are found in any case.
CREATE INDEX reader_name_upper_idx ON reader (UPPER(name));
CREATE INDEX reader_code06_idx ON reader (code06);

CREATE TABLE reader_cert (
    redr_cert_id    varchar(20)  CONSTRAINT pk_reader_cert PRIMARY KEY,
    cert_id         varchar(20)  NOT NULL CONSTRAINT fk_reader_cert_re_reader REFERENCES reader (cert_id),
    cert_flag       varchar(1),
    bgn_date        varchar(10),
    end_date        varchar(10),
    oper_date       varchar(10),
    charge          numeric(10,2),
    resp_wkr        varchar(10)
);
CREATE INDEX reader_cert_reader_idx ON reader_cert (cert_id);

CREATE TABLE cert_loss (
    redr_cert_id    varchar(20)  NOT NULL,
    lose_date       varchar(19),
    solv_date       varchar(19),
    cert_lose_flag  varchar(1),
    resp_wkr        varchar(10),
    remark          varchar(200)
);
CREATE INDEX cert_loss_card_idx ON cert_loss (redr_cert_id);

-- The photograph's column is spelled so in the suite's schema.
CREATE TABLE reader_portrait (
    p_cert_id        varchar(20)  CONSTRAINT pk_reader_portrait PRIMARY KEY,
    rearder_portrait bytea
);

CREATE TABLE reader_volt_lst (
    cert_id         varchar(20)  NOT NULL,
    punish_date     varchar(19),
    volt_code       varchar(4),
    prop_no         varchar(20),
    location_f      varchar(10),
    real_fine_amt   numeric(10,2),
    fine_date       varchar(19),
    bill_no         varchar(40),
    froz_end_date   varchar(10),
    volt_deal_flag  varchar(1),
    resp_wkr        varchar(10),
    remark          varchar(200)
);
CREATE INDEX reader_volt_lst_reader_idx ON reader_volt_lst (cert_id);
-- A title's violations are read through its copies.
CREATE INDEX reader_volt_lst_copy_idx ON reader_volt_lst (prop_no);

CREATE TABLE reader_limit (
    cert_id         varchar(20)  NOT NULL,
    f_cert_id       varchar(20),
    limit_flag      varchar(1),
    limit_type_code varchar(4),
    limit_bgn_date  varchar(10),
    limit_end_date  varchar(10),
    oper_wkr        varchar(10),
    end_wkr         varchar(10),
    remark          varchar(200),
    oper_date       varchar(19)
);

CREATE TABLE reader_credit_type (
    credit_code     varchar(10)  CONSTRAINT pk_reader_credit_type PRIMARY KEY,
    credit_name     varchar(40)
);

-- This client's own table: the points value of each kind of credit movement,
-- which the suite keeps nowhere the client can read. A rule in use has
-- use_flag '1'. For "900002" (points against an overdue fine) the value is
-- minus the points that pay one jiao.
CREATE TABLE reader_credit_rule (
    credit_code     varchar(10)  CONSTRAINT pk_reader_credit_rule PRIMARY KEY,
    credit_name     varchar(40),
    credit_cont     varchar(200),
    credit_value    numeric(9),
    use_flag        varchar(1)
);

CREATE TABLE reader_credit_detl (
    cert_id         varchar(20)  NOT NULL,
    credit_code     varchar(10),
    credit_num      numeric(9),
    credit_cont     varchar(200),
    credit_date     varchar(19),
    resp_wkr        varchar(10)
);
CREATE INDEX reader_credit_detl_reader_idx ON reader_credit_detl (cert_id);

CREATE TABLE virtual_shelf_class (
    class_id        varchar(20)  CONSTRAINT pk_virtual_shelf_class PRIMARY KEY,
    class_name      varchar(60),
    user_id         varchar(20)
);

CREATE TABLE virtual_shelf_book (
    class_id        varchar(20)  NOT NULL,
    m_title         varchar(400),
    m_author        varchar(200),
    m_publisher     varchar(200),
    m_pub_year      varchar(10),
    m_call_no       varchar(60),
    m_isbn          varchar(40),
    in_date         varchar(19)
);

CREATE TABLE suggest (
    cert_id         varchar(20)  NOT NULL,
    m_title         varchar(400),
    m_author        varchar(200),
    m_publisher     varchar(200),
    sug_date        varchar(19),
    repeat_flag     numeric(2),
    reason          varchar(200),
    order_flag      numeric(2),
    dc_reply_flag   numeric(2)
);

CREATE TABLE recm_doc (
    cert_id         varchar(20)  NOT NULL,
    m_title         varchar(400),
    m_author        varchar(200),
    m_publisher     varchar(200),
    recm_date       varchar(19),
    repeat_flag     numeric(2),
    reason          varchar(200),
    order_reply_flag numeric(2),
    dc_reply_flag   numeric(2)
);

-- The server's work table for batch reader look-ups.
CREATE TABLE lt_tmp_table (
    text            varchar(40)
);

-- The database layer's marks of commits on a shared server: a workstation's
-- commit writes its mark in the message that carries the COMMIT, so that
-- after a lost answer (or a server that crashed under it) the mark alone says
-- whether the work was kept. A workstation keeps one mark at a time; a mark a
-- day old is swept at the next connect.
CREATE TABLE lt_commit_mark (
    token           varchar(32)  CONSTRAINT pk_lt_commit_mark PRIMARY KEY,
    made            varchar(19)
);

-- Circulation -------------------------------------------------------------------

-- Current loans: one row per lent copy.
CREATE TABLE lend_lst (
    cert_id         varchar(20)  NOT NULL CONSTRAINT fk_lend_lst_re_reader REFERENCES reader (cert_id),
    prop_no         varchar(20)  NOT NULL CONSTRAINT fk_lend_lst_re_item REFERENCES item (prop_no),
    lend_date       varchar(19),
    norm_ret_date   varchar(19),
    renew_date      varchar(19),
    renew_times     numeric(4),
    asback_date     varchar(19),
    asback_times    numeric(4),
    resp_wkr        varchar(10),
    attachment      varchar(60),
    rule_no_f       varchar(10),
    location_f      varchar(10),
    pda_flag        varchar(1),
    CONSTRAINT pk_lend_lst PRIMARY KEY (prop_no)
);
CREATE INDEX lend_lst_reader_idx ON lend_lst (cert_id);

-- Loan history: the open row of a loan has no return date.
CREATE TABLE lend_hist (
    cert_id_f       varchar(20)  NOT NULL,
    prop_no_f       varchar(20)  NOT NULL,
    marc_rec_no_f   varchar(10),
    lend_date       varchar(19),
    ret_date        varchar(19),
    excd_days       numeric(6),
    renew_date      varchar(19),
    renew_times     numeric(4),
    asback_date     varchar(19),
    asback_times    numeric(4),
    resp_wkr        varchar(10),
    ret_wkr         varchar(10),
    code1           varchar(10),
    code2           varchar(10),
    cls_id          varchar(10),
    attachment      varchar(60),
    preg_flag       varchar(1),
    rele_flag       varchar(1),
    copy_flag       varchar(1),
    rule_no_f       varchar(10),
    pda_flag        varchar(1)
);
CREATE INDEX lend_hist_reader_idx ON lend_hist (cert_id_f);
CREATE INDEX lend_hist_copy_idx ON lend_hist (prop_no_f);
-- A copy is on loan to one reader at a time.
CREATE UNIQUE INDEX lend_hist_open_uk ON lend_hist (prop_no_f) WHERE ret_date IS NULL;

CREATE TABLE lend_hist_bak (
    cert_id_f       varchar(20)  NOT NULL,
    prop_no_f       varchar(20)  NOT NULL,
    marc_rec_no_f   varchar(10),
    lend_date       varchar(19),
    ret_date        varchar(19),
    excd_days       numeric(6),
    renew_date      varchar(19),
    renew_times     numeric(4),
    asback_date     varchar(19),
    asback_times    numeric(4),
    resp_wkr        varchar(10),
    ret_wkr         varchar(10),
    code1           varchar(10),
    code2           varchar(10),
    cls_id          varchar(10),
    attachment      varchar(60),
    preg_flag       varchar(1),
    rele_flag       varchar(1),
    copy_flag       varchar(1),
    rule_no_f       varchar(10),
    pda_flag        varchar(1)
);
CREATE INDEX lend_hist_bak_reader_idx ON lend_hist_bak (cert_id_f);
CREATE INDEX lend_hist_bak_copy_idx ON lend_hist_bak (prop_no_f);

-- Reservations and the copies that arrived for them.
CREATE TABLE preg_lst (
    cert_id         varchar(20)  NOT NULL,
    call_no         varchar(60)  NOT NULL,
    location        varchar(10),
    preg_date       varchar(19),
    preg_end_date   varchar(10),
    preg_keep_days  numeric(4),
    preg_notice_no  varchar(10),
    preg_no         numeric(6),
    take_location   varchar(10),
    preg_send_addr  varchar(200),
    preg_flag       varchar(1)
);
CREATE INDEX preg_lst_title_idx ON preg_lst (call_no, location);
CREATE INDEX preg_lst_reader_idx ON preg_lst (cert_id);

CREATE TABLE preg_arri_lst (
    cert_id             varchar(20)  NOT NULL,
    prop_no             varchar(20)  NOT NULL,
    call_no_f           varchar(60),
    preg_arri_date      varchar(19),
    noti_send_date      varchar(19),
    keep_end_date       varchar(10),
    preg_keep_days      numeric(4),
    resp_wkr            varchar(10),
    take_location       varchar(10),
    preg_send_addr      varchar(200),
    take_flag           varchar(1),
    pregarri_deal_flag  varchar(1)
);
CREATE INDEX preg_arri_lst_reader_idx ON preg_arri_lst (cert_id);
CREATE INDEX preg_arri_lst_copy_idx ON preg_arri_lst (prop_no);

-- Consignment requests: taken at the pick-up desk for a title held at another
-- location, queued per title and holding location.
CREATE SEQUENCE s_rele_key_no START WITH 1 INCREMENT BY 1;

-- Every allocation and cancel moves the places of the requests behind it,
-- a thousand rows for a long queue, whose rows mostly share their blocks:
-- more than half of each block kept free lets every row of a block take its
-- new place in the block, where PostgreSQL adds no index entries for it.
CREATE TABLE relegate_lst (
    cert_id             varchar(20)  NOT NULL CONSTRAINT fk_relegate_lst_re_reader REFERENCES reader (cert_id),
    call_no             varchar(60)  NOT NULL CONSTRAINT fk_relegate_lst_re_call_no_lst REFERENCES call_no_lst (call_no),
    location            varchar(10)  NOT NULL,
    relegate_no         numeric(6),
    relegate_date       varchar(19),
    relegate_keep_days  numeric(6),
    relegate_end_date   varchar(10),
    relegate_location   varchar(10),
    wkr_no              varchar(10),
    relegate_flag       varchar(1)   NOT NULL,
    rele_key_no         numeric(12)  CONSTRAINT pk_relegate_lst PRIMARY KEY,
    rele_send_addr      varchar(200)
) PCTFREE 55;
CREATE INDEX relegate_lst_queue_idx ON relegate_lst (call_no, location, relegate_flag);
CREATE INDEX relegate_lst_reader_idx ON relegate_lst (cert_id);
-- The request lists choose their rows by the day of the request.
CREATE INDEX relegate_lst_date_idx ON relegate_lst (substr(relegate_date, 1, 10));
-- A reader holds one open request for a title.
CREATE UNIQUE INDEX relegate_lst_open_uk ON relegate_lst (cert_id, call_no) WHERE relegate_flag = '0';

-- Consignment arrivals and consigned loans: one row per copy allocated to a
-- request (end flag '1' allocated, '2' received at pick-up, '3' collected,
-- '4' returned or released, '5' checked in at home, '6' handed on).
CREATE TABLE relegate_arri_lst (
    cert_id                 varchar(20)  NOT NULL CONSTRAINT fk_relegate_arri_lst_re_reader REFERENCES reader (cert_id),
    prop_no                 varchar(20)  NOT NULL CONSTRAINT fk_relegate_arri_lst_re_item REFERENCES item (prop_no),
    call_no                 varchar(60),
    relegate_arri_date      varchar(19),
    relegate_noti_date      varchar(19),
    relegate_keep_end_date  varchar(10),
    relegate_keep_days      numeric(6),
    relegate_lend_date      varchar(19),
    relegate_ret_date       varchar(19),
    relegate_location       varchar(10),
    relegate_find_location  varchar(10),
    relegate_ret_location   varchar(10),
    relegate_end_flag       varchar(1)   NOT NULL,
    resp_wkr                varchar(10),
    relegate_date           varchar(19),
    rele_key_no             numeric(12),
    rele_send_addr          varchar(200)
);
CREATE INDEX relegate_arri_lst_copy_idx ON relegate_arri_lst (prop_no, relegate_end_flag);
CREATE INDEX relegate_arri_lst_reader_idx ON relegate_arri_lst (cert_id);
-- The allocation lists choose their rows by the day of the allocation.
CREATE INDEX relegate_arri_lst_date_idx ON relegate_arri_lst (substr(relegate_arri_date, 1, 10));
-- A copy waits for one reader at a time.
CREATE UNIQUE INDEX relegate_arri_lst_waiting_uk ON relegate_arri_lst (prop_no) WHERE relegate_end_flag < '3';

-- Fines, compensations, money -----------------------------------------------------

CREATE TABLE exceed_fine_lst (
    prop_no         varchar(20)  NOT NULL,
    cert_id         varchar(20)  NOT NULL,
    lend_date       varchar(19)  NOT NULL,
    ret_date        varchar(19),
    norm_ret_date   varchar(19),
    fine_amt        numeric(10,2),
    real_fine_amt   numeric(10,2),
    renew_date      varchar(19),
    renew_times     numeric(4),
    asback_date     varchar(19),
    asback_times    numeric(4),
    bill_no         varchar(40),
    fine_date       varchar(19),
    debt_deal_flag  varchar(1),
    rule_no_f       varchar(10),
    resp_wkr        varchar(10),
    remark          varchar(400),
    time_unit       varchar(1),
    location_f      varchar(10),
    CONSTRAINT pk_exceed_fine_lst PRIMARY KEY (prop_no, cert_id, lend_date)
);
CREATE INDEX exceed_fine_lst_reader_idx ON exceed_fine_lst (cert_id, debt_deal_flag);

CREATE TABLE lost_recoup_lst (
    cert_id         varchar(20)  NOT NULL,
    prop_no         varchar(20)  NOT NULL,
    recoup_date     varchar(19),
    src_price       numeric(10,2),
    tech_fee        numeric(10,2),
    serv_fee        numeric(10,2),
    real_recoup_amt numeric(10,2),
    bill_no         varchar(40),
    recoup_type     varchar(1),
    recoup_flag     varchar(1),
    resp_wkr        varchar(10),
    remark          varchar(200)
);
CREATE INDEX lost_recoup_lst_reader_idx ON lost_recoup_lst (cert_id);
-- A title's compensations are read through its copies.
CREATE INDEX lost_recoup_lst_copy_idx ON lost_recoup_lst (prop_no);

CREATE TABLE deposit_account_lst (
    cert_id         varchar(20)  NOT NULL,
    payment_item    varchar(1),
    payment_time    varchar(19),
    payment_flag    varchar(1),
    payment_money   numeric(12,2),
    payment_type    varchar(1),
    bill_no         varchar(40),
    resp_wkr        varchar(10),
    remark          varchar(200)
);
CREATE INDEX deposit_account_lst_reader_idx ON deposit_account_lst (cert_id);
CREATE INDEX deposit_account_lst_bill_idx ON deposit_account_lst (bill_no);

CREATE TABLE lt_up_error (
    error_id        varchar(4),
    error_string    varchar(2000),
    error_date      varchar(19)
);
