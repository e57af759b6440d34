// The demo library's reference data: the tables the suite's system management
// and cataloguing modules maintain (messages, parameters, locations, workers
// and rights, rules, code tables, MARC parameters).

#include "db/democontext.h"

#include "core/workerpassword.h"

#include <QCryptographicHash>

namespace demo {

namespace {

// The desk workers every registered machine admits.
const char* const kDeskWorkers[] = {"0001", "0002", "0003", "0004"};

// Joins location codes in DemoLocations order: "A01,A03,B01,C01" for desks only,
// "A01,A02,A03,B01,C01" for all.
QString allLocations(bool desksOnly)
{
    QStringList codes;
    for (const DemoLocation& l : DemoLocations()) {
        if (!desksOnly || l.consignmentDesk)
            codes.append(QString::fromLatin1(l.code));
    }
    return codes.join(u',');
}

// One msg_mst row per entry of DemoMessages, then a fixed table of system parameters with code,
// name and value.
void loadMessagesAndParameters(TableLoader& loader, const DemoContext& context)
{
    std::vector<Row> messages;
    for (const DemoMessage& m : DemoMessages())
        messages.push_back({T(m.code), T(m.text)});
    loader.rows(QStringLiteral("msg_mst"), {"msg_id", "msg_content"}, messages);

    // Line breaks are written as CRLF and kept that way in the stored value.
    const QString agreement = QStringLiteral(
        "最终用户许可协议\r\n\r\n"
        "本软件及其文档受著作权法保护。您可以在本馆的工作站上安装和使用本软件，用于本馆的文献流通业务。"
        "未经许可，不得复制、修改、出租或转让本软件。\r\n\r\n"
        "本软件按现状提供，对因使用本软件造成的数据损失，在法律允许的范围内不承担责任。\r\n\r\n"
        "使用本软件即表示您同意本协议的全部条款。");
    const std::vector<Row> parameters = {
        {T("1"), T(u"图书馆名称"), T(u"示范大学图书馆")},
        {T("2"), T(u"在线服务地址"), T("https://service.example.com")},
        {T("4"), T(u"允许借阅同种书多册"), T("0")},
        {T("6"), T(u"贵重书刊价格"), T("100")},
        {T("8"), T(u"每种书每馆藏地最多委托人数"), T("-5")},
        {T("9"), T(u"罚款取整方式"), T("2")},
        {T("16"), T(u"最终用户许可协议"), Variant(agreement)},
        {T("22"), T(u"命令条码"), T("CMD99999")},
        // -1 lets a copy lent today come back today, so that a worker trying
        // the demo walks a consignment's whole road in one day.
        {T("23"), T(u"允许当天借还"), T("-1")},
        {T("34"), T(u"委托到书未取违章处理"), T("3;0;30")},
        {T("39"), T(u"接收时重新计算保留期"), T("1")},
        {T("40"), T(u"只能在委托地所在校区接收"), T("1")},
        {T("44"), T(u"本校区有可借书时允许委托"), T("1")},
        {T("46"), T(u"馆藏地无可借书时允许委托"), T("0")},
        {T("47"), T(u"工作人员只能操作其馆藏地"), T("0")},
        {T("50"), T(u"启用积分抵扣罚款"), T("1")},
        {T("56"), T(u"委托划到时检查欠款和超期"), T("0")},
        {T("99"), T(u"服务端版本"), T("1.0.0")},
    };
    loader.rows(QStringLiteral("sys_comm_para"), {"sys_para_code", "sys_para_name", "sys_para_value"}, parameters);
    // The context is not needed by either table.
    Q_UNUSED(context);
}

// Every location lends and takes returns at the desk list, takes fines at every location, and gets
// its campus code as group and department. Each location also gets a sort row of type "1" with its
// position in DemoLocations (from 1), and desks a second one of type "3": A01 gets "1"/1 and
// "3"/1, while A02 gets only "1"/2.
void loadLocationsAndWorkers(TableLoader& loader, const DemoContext& context)
{
    const QString desks = allLocations(true);
    const QString everything = allLocations(false);
    std::vector<Row> locations;
    std::vector<Row> sorts;
    int sequence = 0;
    for (const DemoLocation& l : DemoLocations()) {
        ++sequence;
        locations.push_back({T(l.code), T(l.name), T(l.campus), T(l.shortName), Variant(desks), Variant(desks),
                             Variant(everything), T(l.campus), T(l.campusName)});
        sorts.push_back({T(l.code), T("1"), N(sequence)});
        if (l.consignmentDesk)
            sorts.push_back({T(l.code), T("3"), N(sequence)});
    }
    loader.rows(QStringLiteral("location_lst"),
                {"location", "location_name", "location_property", "short_loca_name", "lend_location", "ret_location",
                 "fine_location", "group_id", "location_dept"},
                locations);
    loader.rows(QStringLiteral("location_sort"), {"location", "oper_type", "sequence"}, sorts);
    // These group codes are the campus codes that DemoLocations uses.
    loader.rows(QStringLiteral("loca_group"), {"group_id", "group_name", "use_flag"},
                {{T("01"), T(u"总馆"), T("1")}, {T("05"), T(u"东校区"), T("1")}, {T("13"), T(u"南校区"), T("1")}});

    // The salt comes from the seed so that the library is the same for the same seed.
    auto digest = [&](const QString& worker, const QString& password) {
        // The salt is the first 16 bytes of SHA-256 over the seed's decimal digits followed by the
        // worker code, so each worker has its own salt, the same for every run with that seed; for
        // the default seed and "0001" the hashed text is "202612120001".
        const QByteArray salt = QCryptographicHash::hash(
            QByteArray::number(context.options.seed) + worker.toUtf8(), QCryptographicHash::Sha256).left(16);
        return Variant(LIB_WorkerPasswordDigest(password, salt));
    };
    std::vector<Row> workers;
    for (const DemoLogin& login : DemoLogins()) {
        // The name depends only on the worker code: ROOT and 0001 have their own, and any other
        // login gets the third name.
        const QString name = login.worker == QLatin1String("ROOT") ? QStringLiteral("系统管理员")
                             : login.worker == QLatin1String("0001") ? QStringLiteral("王丽")
                                                                      : QStringLiteral("李强");
        // Every login is stored with flag "1"; code2 is "1" only for 0001; the e-mail address is
        // the lower-cased worker code on a fixed domain.
        workers.push_back({Variant(login.worker), Variant(name), digest(login.worker, login.password), T("1"),
                           T(login.worker == QLatin1String("0001") ? "1" : "0"),
                           Variant(login.worker.toLower() + QStringLiteral("@library.example.edu.cn")), T("010-62780000")});
    }
    // Workers 0003 and 0004 are not in DemoLogins, so they are never printed for demo users, but
    // their passwords are salted and hashed the same way.
    workers.push_back({T("0003"), T(u"赵敏"), digest(QStringLiteral("0003"), QStringLiteral("3456")), T("0"), T("0"), Null, Null});
    workers.push_back({T("0004"), T(u"陈静"), digest(QStringLiteral("0004"), QStringLiteral("4567")), T("1"), T("0"), Null, Null});
    loader.rows(QStringLiteral("lib_worker"), {"wkr_no", "wkr_name", "password", "wkr_flag", "code2", "wkr_email", "wkr_tele"},
                workers);

    std::vector<Row> rights;
    // Worker 0001 gets every right from 4024 to 4051 inclusive (28 rows), 0002 eight of them, 0003
    // two.
    for (int right = 4024; right <= 4051; ++right)
        rights.push_back({T("0001"), Variant(QString::number(right))});
    for (int right : {4025, 4026, 4027, 4028, 4029, 4030, 4031, 4032})
        rights.push_back({T("0002"), Variant(QString::number(right))});
    for (int right : {4025, 4026})
        rights.push_back({T("0003"), Variant(QString::number(right))});
    // Worker 0004 lacks the module's own right 4025 and cannot log in.
    rights.push_back({T("0004"), T("4026")});
    loader.rows(QStringLiteral("user_auth_lst"), {"wkr_no", "modu_code"}, rights);

    // A machine named after a desk stands there; every other one at the main
    // campus's desk.
    std::vector<Row> computers;
    std::vector<Row> workerComputers;
    const QStringList deskLocations = desks.split(u',');
    // Each machine gets one location row and one row for each of the four desk workers, so two
    // machines make eight user_comp_lst rows.
    for (const QString& name : context.workstations) {
        // "DESK-B01" stands at B01; "DESK-A02" falls back to A01 because A02 is not a desk; any
        // name without the prefix, such as "LAB-PC", also goes to A01.
        const QString named = name.startsWith(QStringLiteral("DESK-")) ? name.mid(5) : QString();
        const QString location = deskLocations.contains(named) ? named : QStringLiteral("A01");
        computers.push_back({Variant(name), Variant(location)});
        for (const char* worker : kDeskWorkers)
            workerComputers.push_back({T(worker), Variant(name)});
    }
    loader.rows(QStringLiteral("loca_comp_lst"), {"comp_name", "location"}, computers);
    loader.rows(QStringLiteral("user_comp_lst"), {"wkr_no", "comp_name"}, workerComputers);
    std::vector<Row> workerLocations;
    // Worker 0001 may work at every desk (four rows); 0002 only at the east campus's desk.
    for (const QString& location : deskLocations)
        workerLocations.push_back({T("0001"), Variant(location)});
    workerLocations.push_back({T("0002"), T("B01")});
    loader.rows(QStringLiteral("user_location"), {"wkr_no", "location"}, workerLocations);
}

void loadRules(TableLoader& loader, const DemoContext& context)
{
    // One stamp, context.date(-400), fills both reg_day and upt_day of every rule.
    const QString day = context.date(-400);
    // The values are positional and must follow the 37 column names in order. Most columns are
    // fixed; unfine_ext_days is 0 for hour-based rules ("H") and 3 otherwise, so rule 0000000004
    // gets 0 and rule 0000000001 gets 3.
    auto rule = [&](const char* no, const char16_t* name, const char* unit, int term, int limit, int max, int keepDays,
                    double firstFine, double otherFine, int keepBook, int releKeepDays) {
        return Row{T(no), T(name), T(unit), N(term), N(limit), N(max), T("1"), T("1"), N(2), N(3), N(30), N(15),
                   N(keepDays), N(1), N(3), N(7), N(3), N(3), N(10), N(20), N(unit[0] == 'H' ? 0 : 3), N(30),
                   N(firstFine), N(otherFine), N(5), N(2), T("TZ001"), T("TZ002"), T("TZ003"), T("YY001"), N(keepBook),
                   T("1"), T("1"), Variant(day), Variant(day), T("0001"), N(releKeepDays)};
    };
    loader.rows(
        QStringLiteral("circ_rule"),
        {"rule_no", "rule_name", "time_unit", "norm_term", "limt_lend_qty", "max_lend_qty", "perg_ysno", "renew_ysno",
         "max_renew_times", "renew_bef_exp_days", "fst_renew_days", "add_renew_days", "preg_keep_days", "min_use_days",
         "use_bef_exp_days", "use_aft_asback_days", "max_excd_times", "fst_notice", "snd_notice", "thd_notice",
         "unfine_ext_days", "fst_fine_days", "fst_fine_price", "other_fine_price", "tech_fee", "serv_fee", "fst_notice_no",
         "snd_notice_no", "thd_notice_no", "preg_notice_no", "keep_book_qty", "renew_calc_flag", "rule_flag", "reg_day",
         "upt_day", "resp_wkr", "rele_keep_days"},
        {rule("0000000001", u"中文图书普通借阅", "D", 30, 10, 20, 7, 0.10, 0.20, 0, 10),
         rule("0000000002", u"教师借阅", "D", 90, 20, 40, 10, 0.10, 0.20, 0, 14),
         rule("0000000003", u"外文图书借阅", "D", 60, 5, 10, 7, 0.20, 0.50, 0, 10),
         rule("0000000004", u"工具书短期借阅", "H", 4, 2, 2, 1, 1.00, 1.00, 1, 3),
         rule("COPY000001", u"复印外借", "H", 2, 1, 1, 1, 1.00, 2.00, 1, 1)});
    // The first row has "*" in every column; the others name circulation type codes, and row 3
    // also reader type "03".
    loader.rows(QStringLiteral("rule_comp"), {"no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c", "r_dep_id"},
                {{N(1), T("0000000001"), T("*"), T("*"), T("*"), T("*")},
                 {N(2), T("0000000003"), T("*"), T("02"), T("*"), T("*")},
                 {N(3), T("0000000002"), T("*"), T("01,02"), T("03"), T("*")},
                 {N(4), T("0000000004"), T("*"), T("03"), T("*"), T("*")}});
}

// Loads the code tables the windows pick from; stopped entries are kept with use flag "0", such as
// circulation type "09" and department "07".
void loadCodeTables(TableLoader& loader, const DemoContext& context)
{
    loader.rows(QStringLiteral("stat_type_code"), {"stat_type_code", "stat_type_name"},
                {{T("01"), T(u"按分类统计")}, {T("02"), T(u"按馆藏地统计")}, {T("03"), T(u"按读者类型统计")}});
    loader.rows(QStringLiteral("circ_type_code"), {"circ_type_code", "circ_type_name", "remark", "code_use_flag"},
                {{T("01"), T(u"中文图书"), T(u"普通中文图书"), T("1")},
                 {T("02"), T(u"外文图书"), T(u"西文、日文图书"), T("1")},
                 {T("03"), T(u"工具书"), T(u"只限短期借阅"), T("1")},
                 {T("04"), T(u"期刊合订本"), Null, T("1")},
                 {T("09"), T(u"停用类型"), Null, T("0")}});
    loader.rows(QStringLiteral("circ_type_sort"), {"cls_id", "circ_type_code", "class"},
                {{T("1"), T("01"), T("A-Z")}, {T("1"), T("02"), T("A-Z")}, {T("1"), T("03"), T("Z")}});
    loader.rows(QStringLiteral("classifica_code"), {"cls_id", "cls_name", "marc_field", "code_use_flag"},
                {{T("1"), T(u"中国图书馆分类法"), T("690a"), T("1")}, {T("2"), T(u"中国科学院图书馆图书分类法"), T("692a"), T("1")},
                 {T("3"), T(u"杜威十进分类法"), T("676a"), T("0")}});
    loader.rows(QStringLiteral("cls_group"), {"grp_code", "grp_name"},
                {{T("01"), T(u"社会科学")}, {T("02"), T(u"自然科学")}, {T("03"), T(u"综合性图书")}});
    loader.rows(QStringLiteral("stat_template"), {"template_no", "template_name", "cls_id"},
                {{T("01"), T(u"中图法大类统计"), T("1")}, {T("02"), T(u"科图法大类统计"), T("2")}});
    loader.rows(QStringLiteral("doc_type_code"), {"doc_type_code", "doc_type_name", "doc_type_prop", "doc_type_sort", "code_use_flag"},
                {{T("01"), T(u"中文图书"), T("1"), N(1), T("1")}, {T("02"), T(u"外文图书"), T("1"), N(2), T("1")},
                 {T("03"), T(u"中文期刊"), T("2"), N(3), T("1")}, {T("04"), T(u"外文期刊"), T("2"), N(4), T("1")},
                 {T("05"), T(u"学位论文"), T("3"), N(5), T("1")}, {T("06"), T(u"电子资源"), T("4"), N(6), T("1")}});
    loader.rows(QStringLiteral("carrier_code"), {"carrier_code", "carrier_name", "code_use_flag"},
                {{T("01"), T(u"纸质"), T("1")}, {T("02"), T(u"光盘"), T("1")}, {T("03"), T(u"缩微"), T("1")}});
    loader.rows(QStringLiteral("get_mode_code"), {"get_mode_code", "get_mode_name", "code_use_flag"},
                {{T("01"), T(u"采购"), T("1")}, {T("02"), T(u"赠送"), T("1")}, {T("03"), T(u"交换"), T("1")},
                 {T("04"), T(u"自采"), T("1")}});
    loader.rows(QStringLiteral("language_code"), {"lang_code", "lang_name", "code_use_flag"},
                {{T("CHI"), T(u"中文"), T("1")}, {T("ENG"), T(u"英文"), T("1")}, {T("JPN"), T(u"日文"), T("1")},
                 {T("GER"), T(u"德文"), T("1")}, {T("FRE"), T(u"法文"), T("1")}});
    loader.rows(QStringLiteral("country_code"), {"country_code", "country_name", "code_use_flag"},
                {{T("CN"), T(u"中国"), T("1")}, {T("US"), T(u"美国"), T("1")}, {T("GB"), T(u"英国"), T("1")},
                 {T("JP"), T(u"日本"), T("1")}, {T("DE"), T(u"德国"), T("1")}});
    loader.rows(QStringLiteral("reader_type"),
                {"redr_type_code", "redr_type_name", "chk_validity_period", "max_lend_qty", "max_debt_amt", "max_preg_qty",
                 "max_preg_days", "deposit_base", "deposit_ratio", "redr_attr_1", "redr_attr_2", "redr_attr_3",
                 "union_circ_flag", "max_rele_qty", "max_rele_days", "remark", "code_use_flag"},
                {{T("01"), T(u"本科生"), T("1"), N(10), N(10), N(3), N(7), N(0), N(0), T(u"学生"), Null, Null, T("0"), N(3), N(15),
                  T(u"在校本科生"), T("1")},
                 {T("02"), T(u"研究生"), T("1"), N(15), N(20), N(5), N(7), N(0), N(0), T(u"学生"), Null, Null, T("0"), N(5), N(20),
                  T(u"在校研究生"), T("1")},
                 {T("03"), T(u"教师"), T("1"), N(30), N(50), N(10), N(10), N(0), N(0), T(u"教职工"), Null, Null, T("1"), N(10), N(30),
                  T(u"在职教师"), T("1")},
                 {T("04"), T(u"校外读者"), T("1"), N(5), N(5), N(0), N(0), N(100), N(1), T(u"校外"), Null, Null, T("0"), N(0), N(0),
                  T(u"凭押金借阅，不能委托"), T("1")},
                 {T("05"), T(u"职工"), T("0"), N(20), N(30), N(5), N(7), N(0), N(0), T(u"教职工"), Null, Null, T("0"), N(5), N(20),
                  Null, T("1")}});
    loader.rows(QStringLiteral("lend_grd"), {"lend_grd", "remark", "code_use_flag"},
                {{T("1"), T(u"普通"), T("1")}, {T("2"), T(u"中级"), T("1")}, {T("3"), T(u"高级"), T("1")}});
    loader.rows(QStringLiteral("violate_code"), {"volt_code", "volt_name", "df_type", "df_value", "code_use_flag"},
                {{T("01"), T(u"超期"), T("1"), N(0), T("1")}, {T("02"), T(u"污损书刊"), T("1"), N(10), T("1")},
                 {T("03"), T(u"遗失书刊"), T("1"), N(0), T("1")}, {T("04"), T(u"冒用他人证件"), T("0"), N(30), T("1")},
                 {T("97"), T(u"预约到书未取"), T("0"), N(30), T("1")}, {T("98"), T(u"委托到书未取"), T("0"), N(30), T("1")},
                 {T("99"), T(u"其他"), T("1"), N(0), T("1")}});

    // Closed days: the public holidays of this year and the next, and a
    // stocktaking week at the east campus shortly after today.
    std::vector<Row> closed;
    // Three holiday ranges for every location in each of two years: 2 × 5 × 3 = 30 rows, plus the
    // stocktaking row below.
    for (int year : {context.today.year(), context.today.year() + 1}) {
        for (const DemoLocation& l : DemoLocations()) {
            closed.push_back({Variant(QStringLiteral("%1-10-01").arg(year)), Variant(QStringLiteral("%1-10-07").arg(year)), N(0),
                              T(l.code)});
            closed.push_back({Variant(QStringLiteral("%1-05-01").arg(year)), Variant(QStringLiteral("%1-05-05").arg(year)), N(0),
                              T(l.code)});
            closed.push_back({Variant(QStringLiteral("%1-01-01").arg(year)), Variant(QStringLiteral("%1-01-01").arg(year)), N(0),
                              T(l.code)});
        }
    }
    // The stocktaking week is the only closed range with a nonzero ext_days, 2.
    closed.push_back({Variant(context.date(20)), Variant(context.date(26)), N(2), T("B01")});
    loader.rows(QStringLiteral("close_day"), {"close_bgn_day", "close_end_day", "ext_days", "location"}, closed);

    std::vector<Row> openTimes;
    for (const DemoLocation& l : DemoLocations()) {
        for (const char* week : {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}) {
            // The first letter catches both SAT and SUN.
            const bool weekend = week[0] == 'S';
            // The east campus closes on Sundays.
            const bool closedDay = qstrcmp(week, "SUN") == 0 && qstrcmp(l.code, "B01") == 0;
            // A01 on a weekday opens "08:00", "14:00", "18:30"; on Saturday "09:00", "14:00",
            // "00:00"; B01 on Sunday gets "00:00" in all three.
            openTimes.push_back({T(closedDay ? "00:00" : weekend ? "09:00" : "08:00"), T(closedDay ? "00:00" : "14:00"),
                                 T(weekend || closedDay ? "00:00" : "18:30"), T(week), T(l.code)});
        }
    }
    loader.rows(QStringLiteral("open_time"), {"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"}, openTimes);
    loader.rows(QStringLiteral("department"), {"dep_id", "dep_name", "use_flag"},
                {{T("01"), T(u"计算机学院"), T("1")}, {T("02"), T(u"文学院"), T("1")}, {T("03"), T(u"物理学院"), T("1")},
                 {T("04"), T(u"经济管理学院"), T("1")}, {T("05"), T(u"外国语学院"), T("1")}, {T("06"), T(u"图书馆"), T("1")},
                 {T("07"), T(u"已撤销学院"), T("0")}});
    // The group codes are loca_group's, so each limit applies to one campus.
    loader.rows(QStringLiteral("group_rule_comp"), {"r_group_id", "redr_type_code_r", "max_lend_qty", "circ_type_code_r"},
                {{T("01"), T("01"), N(10), T("01")}, {T("05"), T("01"), N(5), T("01")}, {T("13"), T("03"), N(20), T("01")}});
    loader.rows(QStringLiteral("limit_type"), {"limit_type_code", "limit_type_name", "limit_use_flag"},
                {{T("01"), T(u"担保人限制"), T("1")}, {T("02"), T(u"欠款限制"), T("1")}, {T("03"), T(u"毕业离校限制"), T("1")}});
    loader.rows(QStringLiteral("reader_credit_type"), {"credit_code", "credit_name"},
                {{T("900001"), T(u"按期还书奖励")}, {T("900002"), T(u"积分抵扣超期罚款")}, {T("900003"), T(u"参加读书活动")}});
    // The fine dialog reads the rule of 900002 while parameter 50 is "1":
    // 100 points pay one jiao.
    loader.rows(QStringLiteral("reader_credit_rule"), {"credit_code", "credit_name", "credit_cont", "credit_value", "use_flag"},
                {{T("900001"), T(u"按期还书奖励"), T(u"按期归还一册加分"), N(1), T("1")},
                 {T("900002"), T(u"积分抵扣超期罚款"), T(u"每角罚款抵扣积分"), N(-100), T("1")},
                 {T("900003"), T(u"参加读书活动"), T(u"参加一次读书活动加分"), N(5), T("1")}});
}

// Pick lists keyed by item type "11" to "15", then the log and job type codes and a small
// character-to-pinyin table.
void loadListsAndLogCodes(TableLoader& loader)
{
    std::vector<Row> items;
    for (const char16_t* v : {u"2023级", u"2024级", u"2025级", u"2026级", u"教职工"})
        items.push_back({T("11"), T(v)});
    for (const char16_t* v : {u"学生", u"教师", u"工程师", u"职员", u"医生", u"自由职业"})
        items.push_back({T("12"), T(v)});
    for (const char16_t* v : {u"教授", u"副教授", u"讲师", u"助教", u"研究员", u"高级工程师"})
        items.push_back({T("13"), T(v)});
    for (const char16_t* v : {u"院长", u"系主任", u"科长", u"科员", u"班主任"})
        items.push_back({T("14"), T(v)});
    for (const char16_t* v : {u"计算机学院", u"文学院", u"物理学院", u"经济管理学院", u"外国语学院", u"图书馆"})
        items.push_back({T("15"), T(v)});
    loader.rows(QStringLiteral("tmp_itemlist"), {"itemtype", "itemcontent"}, items);

    // The data_name columns label the extra values that a log row of that type carries; Null
    // leaves a value unlabelled.
    loader.rows(QStringLiteral("log_type"), {"log_type", "log_name", "data_name1", "data_name2", "data_name3"},
                {{T("11001"), T(u"订购"), T(u"订购号"), T(u"书商"), Null},
                 {T("21001"), T(u"编目"), T(u"编目员"), Null, Null},
                 {T("31001"), T(u"典藏分配"), T(u"原馆藏地"), T(u"新馆藏地"), Null},
                 {T("41001"), T(u"借书"), T(u"馆藏地"), T(u"应还日期"), Null},
                 {T("41002"), T(u"还书"), T(u"馆藏地"), T(u"超期天数"), Null},
                 {T("41006"), T(u"委托回库"), T(u"原所在地"), T(u"馆藏地"), Null},
                 {T("42012"), T(u"超期罚款处理"), T(u"馆藏地"), T(u"票据号"), T(u"金额说明")},
                 {T("44001"), T(u"委托申请"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44002"), T(u"委托划到"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44003"), T(u"委托接收"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44004"), T(u"委托回库"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44005"), T(u"修改委托申请"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44006"), T(u"删除委托申请"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44007"), T(u"修改委托到书"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("44008"), T(u"删除委托到书"), T(u"馆藏地"), T(u"索书号"), Null},
                 {T("49001"), T(u"读者证挂失"), Null, T(u"证件条码"), Null},
                 {T("51001"), T(u"期刊记到"), T(u"刊期"), Null, Null},
                 {T("60042"), T(u"进入委托借阅"), T(u"模块"), Null, Null},
                 {T("60043"), T(u"退出委托借阅"), T(u"模块"), Null, Null},
                 {T("71001"), T(u"统计报表"), T(u"报表名称"), Null, Null}});
    loader.rows(QStringLiteral("job_type"), {"job_type", "job_name"},
                {{T("101"), T(u"订购")}, {T("201"), T(u"编目")}, {T("401"), T(u"借书")}, {T("402"), T(u"还书")},
                 {T("403"), T(u"续借")}, {T("415"), T(u"收取超期罚款")}, {T("419"), T(u"免除超期罚款")}});
    std::vector<Row> hanzi;
    const QString characters = QStringLiteral("书图馆借还阅读委托划到接收");
    const QStringList pinyin = {"shu", "tu", "guan", "jie", "huan", "yue", "du", "wei", "tuo", "hua", "dao", "jie", "shou"};
    // pinyin.at(i) follows characters.at(i), so both lists must keep the same length and order (13
    // each); each character here is one UTF-16 unit.
    for (qsizetype i = 0; i < characters.size(); ++i)
        hanzi.push_back({Variant(QString(characters.at(i))), Variant(pinyin.at(i))});
    loader.rows(QStringLiteral("hanzi"), {"hz", "py"}, hanzi);
}

// Each MARC type ("0" to "3") has index rows (use type "0") and display rows (use type "1"); the
// rows are loaded in the order listed, which the position-read display rows rely on.
void loadMarcParameters(TableLoader& loader)
{
    struct Group {
        const char* type;
        const char* use;
        const char* group;
        const char16_t* name;
        int stopwords;
        const char* fields;
    };
    // Index groups (use type 0) are the search paths of BM_MarcIDX.ini; the
    // display rows (use type 1) are read by position: row 2 is the author,
    // row 8 the publisher, and so on.
    const std::vector<Group> groups = {
        {"0", "0", "01", u"正题名", 1, "200a"},
        {"0", "0", "02", u"题名", 1, "200a,200e,225a,517a"},
        {"0", "0", "03", u"责任者", 0, "200f,701a,702a,711a"},
        {"0", "0", "04", u"主题词", 1, "606a,610a"},
        {"0", "0", "05", u"ISBN", 0, "010a"},
        {"0", "0", "06", u"分类号", 0, "690a"},
        {"0", "0", "07", u"丛编", 1, "225a"},
        {"0", "0", "09", u"出版社", 0, "210c"},
        {"0", "1", "01", u"题名", 0, "200a"},
        {"0", "1", "02", u"丛编题名", 0, "225a"},
        {"0", "1", "03", u"责任者", 0, "200f,701a,702a"},
        {"0", "1", "04", u"出版年", 0, "210d"},
        {"0", "1", "05", u"ISBN", 0, "010a"},
        {"0", "1", "06", u"版本", 0, "205a"},
        {"0", "1", "07", u"分类号", 0, "690a"},
        {"0", "1", "08", u"主题词", 0, "606a"},
        {"0", "1", "09", u"出版社", 0, "210c"},
        {"0", "1", "10", u"载体形态", 0, "215a"},
        {"0", "1", "11", u"价格", 0, "010d"},
        {"1", "0", "01", u"Title proper", 1, "245a"},
        {"1", "0", "02", u"Title", 1, "245a,245b,490a"},
        {"1", "0", "03", u"Author", 0, "100a,700a"},
        {"1", "0", "04", u"Subject", 1, "650a"},
        {"1", "0", "05", u"ISBN", 0, "020a"},
        {"1", "0", "09", u"Publisher", 0, "260b"},
        {"1", "1", "01", u"Title", 0, "245a"},
        {"1", "1", "02", u"Series", 0, "490a"},
        {"1", "1", "03", u"Author", 0, "100a,245c"},
        {"1", "1", "04", u"Year", 0, "260c"},
        {"1", "1", "05", u"ISBN", 0, "020a"},
        {"1", "1", "06", u"Edition", 0, "250a"},
        {"1", "1", "07", u"Class number", 0, "050a"},
        {"1", "1", "08", u"Subject", 0, "650a"},
        {"1", "1", "09", u"Publisher", 0, "260b"},
        {"1", "1", "10", u"Extent", 0, "300a"},
        {"1", "1", "11", u"Price", 0, "020c"},
        {"2", "0", "01", u"规范标目", 0, "200a"},
        {"2", "1", "01", u"规范标目", 0, "200a"},
        {"2", "1", "02", u"附注", 0, "300a"},
        {"3", "0", "01", u"Heading", 0, "100a"},
        {"3", "1", "01", u"Heading", 0, "100a"},
        {"3", "1", "02", u"Note", 0, "670a"},
    };
    // One marc_idx_para row per group, with the fields kept as one comma-separated string.
    std::vector<Row> rows;
    for (const Group& g : groups)
        rows.push_back({T(g.type), T(g.use), T(g.group), T(g.name), N(g.stopwords), T(g.fields)});
    loader.rows(QStringLiteral("marc_idx_para"),
                {"marc_type_id", "use_type", "marc_idx_grp", "marc_idx_grp_name", "stopword_flag", "marc_field"}, rows);
    loader.rows(QStringLiteral("title_field"), {"marc_type_id", "marc_field", "serial"},
                {{T("0"), T("200a"), N(1)}, {T("0"), T("200e"), N(2)}, {T("0"), T("200d"), N(3)},
                 {T("1"), T("245a"), N(1)}, {T("1"), T("245b"), N(2)}});
    // Each stopword type is one string of entries separated by commas; type "1" lists brackets,
    // and types "2" and "3" punctuation and quote marks.
    loader.rows(QStringLiteral("stopword"), {"stopword_type", "stopword_cont"},
                {{T("0"), T(u"THE,OF,A,AN,AND,IN,ON,FOR,TO,的,之,与")},
                 {T("1"), T(u"(,),（,）,《,》")},
                 {T("2"), T(u".,;:!?·，。；：！？")},
                 {T("3"), T(u"\"'“”‘’")}});
}

}  // namespace

// Built on first call and shared afterwards. The order fixes the sort sequence numbers and the
// order of the desk and location lists; A01, A03, B01 and C01 are consignment desks, A02 is not.
const std::vector<DemoLocation>& DemoLocations()
{
    static const std::vector<DemoLocation> locations = {
        {"A01", u"总馆借书处", "01", u"总馆", u"总借", true},
        {"A02", u"总馆阅览室", "01", u"总馆", u"总阅", false},
        {"A03", u"总馆密集书库", "01", u"总馆", u"密集", true},
        {"B01", u"东校区借书处", "05", u"东校区", u"东借", true},
        {"C01", u"南校区借书处", "13", u"南校区", u"南借", true},
    };
    return locations;
}

// The name is trimmed and upper-cased first, so "  lab-pc " registers as "LAB-PC". A machine
// already listed keeps its location; a new one goes to A01. Each desk worker link is inserted only
// when missing, so calling this again for the same machine adds nothing. All of it runs inside one
// RunAtomically call on the session.
void RegisterWorkstation(db::Connection& session, const QString& name)
{
    const QString computer = name.trimmed().toUpper();
    session.RunAtomically([&] {
        const db::BindList bind = {{QStringLiteral("comp"), Variant(computer)}};
        if (session.Query(QStringLiteral("SELECT count(*) FROM loca_comp_lst WHERE comp_name = :comp"), bind).value(0, 0).toLong() == 0)
            session.Execute(QStringLiteral("INSERT INTO loca_comp_lst (comp_name, location) VALUES (:comp, 'A01')"), bind);
        for (const char* worker : kDeskWorkers) {
            const db::BindList pair = {{QStringLiteral("comp"), Variant(computer)}, {QStringLiteral("wkr"), T(worker)}};
            if (session.Query(QStringLiteral("SELECT count(*) FROM user_comp_lst WHERE wkr_no = :wkr AND comp_name = :comp"), pair)
                    .value(0, 0)
                    .toLong()
                == 0)
                session.Execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES (:wkr, :comp)"), pair);
        }
    });
}

// Builds a fresh list on each call; both the worker table and the printed login list come from it,
// so a login added here is hashed and shown alike.
std::vector<DemoLogin> DemoLogins()
{
    return {
        {QStringLiteral("0001"), QStringLiteral("1234"), QStringLiteral("总馆借书处委托借阅员，拥有全部权限")},
        {QStringLiteral("0002"), QStringLiteral("2345"), QStringLiteral("东校区借书处委托借阅员")},
        {QStringLiteral("ROOT"), QStringLiteral("root"), QStringLiteral("系统管理员")},
    };
}

// Fills every reference table through the one loader, messages and parameters first and MARC
// parameters last; only the first four steps take the context.
void LoadReferenceData(TableLoader& loader, const DemoContext& context)
{
    loadMessagesAndParameters(loader, context);
    loadLocationsAndWorkers(loader, context);
    loadRules(loader, context);
    loadCodeTables(loader, context);
    loadListsAndLogCodes(loader);
    loadMarcParameters(loader);
}

}  // namespace demo
