/*
 * Builds reproducible demo catalogue data from a caller-supplied DemoRandom: personal names,
 * Chinese or foreign book records, and identity card numbers with their check characters.
 * MakeTitle draws one topic and reuses it for the classification number, the subject and the
 * title. It then picks a publisher from the Chinese or foreign table according to the chinese
 * flag, and builds a hyphenated ISBN whose middle digits come from the caller's number. Every
 * choice consumes draws from the shared source in a fixed order, so the same seed yields the same
 * record, and adding or reordering a draw shifts every field drawn after it.
 */
#include "db/demotext.h"

namespace demo {

using namespace Qt::StringLiterals;

namespace {

// Mostly one-character surnames plus two compound ones; PersonName joins a surname and a given
// name with no separator, so full names run from two to four characters.
const QStringList kSurnames = {
    u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"黄"_s, u"赵"_s, u"吴"_s, u"周"_s, u"徐"_s, u"孙"_s, u"马"_s, u"朱"_s, u"胡"_s,
    u"郭"_s, u"何"_s, u"高"_s, u"林"_s, u"罗"_s, u"郑"_s, u"梁"_s, u"谢"_s, u"宋"_s, u"唐"_s, u"许"_s, u"韩"_s, u"冯"_s, u"邓"_s, u"曹"_s,
    u"彭"_s, u"曾"_s, u"肖"_s, u"田"_s, u"董"_s, u"袁"_s, u"潘"_s, u"于"_s, u"蒋"_s, u"蔡"_s, u"余"_s, u"杜"_s, u"叶"_s, u"程"_s, u"苏"_s,
    u"魏"_s, u"吕"_s, u"丁"_s, u"任"_s, u"沈"_s, u"姚"_s, u"卢"_s, u"姜"_s, u"崔"_s, u"钟"_s, u"谭"_s, u"陆"_s, u"汪"_s, u"范"_s, u"金"_s,
    u"欧阳"_s, u"司马"_s};

// Given names of one or two characters.
const QStringList kGivenNames = {
    u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s, u"静"_s, u"丽"_s, u"强"_s, u"磊"_s, u"军"_s, u"洋"_s, u"勇"_s, u"艳"_s, u"杰"_s, u"娟"_s, u"涛"_s,
    u"明"_s, u"超"_s, u"秀英"_s, u"霞"_s, u"平"_s, u"刚"_s, u"桂英"_s, u"文"_s, u"华"_s, u"玉"_s, u"建国"_s, u"志强"_s, u"晓东"_s, u"海燕"_s, u"雪"_s,
    u"思远"_s, u"子涵"_s, u"雨欣"_s, u"浩然"_s, u"梓萱"_s, u"一鸣"_s, u"嘉怡"_s, u"俊杰"_s, u"婉清"_s, u"天宇"_s, u"晨"_s, u"琳"_s, u"博"_s,
    u"欣怡"_s, u"宇航"_s, u"佳琪"_s, u"昊"_s, u"诗雨"_s, u"泽宇"_s, u"梦瑶"_s, u"国栋"_s, u"红梅"_s, u"立新"_s, u"小燕"_s, u"卫东"_s, u"春生"_s,
    u"慧"_s, u"颖"_s, u"鹏"_s, u"宁"_s, u"倩"_s, u"斌"_s, u"凯"_s, u"蕾"_s, u"瑞"_s, u"丹"_s, u"坤"_s, u"璐"_s};

// One subject supplies the classification number, the subject heading and the title stem for both
// Chinese and foreign records; the pointers refer to string literals, which live for the whole
// program.
struct Topic {
    const char16_t* name;
    const char* classNo;
    const char* english;
};

const std::vector<Topic> kTopics = {
    {u"数据结构", "TP311.12", "Data Structures"}, {u"计算机网络", "TP393", "Computer Networks"},
    {u"操作系统", "TP316", "Operating Systems"}, {u"数据库系统", "TP311.13", "Database Systems"},
    {u"软件工程", "TP311.5", "Software Engineering"}, {u"人工智能", "TP18", "Artificial Intelligence"},
    {u"机器学习", "TP181", "Machine Learning"}, {u"编译原理", "TP314", "Compilers"},
    {u"程序设计语言", "TP312", "Programming Languages"}, {u"计算机图形学", "TP391.41", "Computer Graphics"},
    {u"信息检索", "G254.9", "Information Retrieval"}, {u"图书馆学", "G250", "Library Science"},
    {u"文献编目", "G254.3", "Cataloguing"}, {u"高等数学", "O13", "Calculus"},
    {u"线性代数", "O151.2", "Linear Algebra"}, {u"概率论与数理统计", "O21", "Probability and Statistics"},
    {u"离散数学", "O158", "Discrete Mathematics"}, {u"数学分析", "O17", "Mathematical Analysis"},
    {u"大学物理", "O4", "University Physics"}, {u"量子力学", "O413.1", "Quantum Mechanics"},
    {u"电磁学", "O441", "Electromagnetism"}, {u"热力学", "O414.1", "Thermodynamics"},
    {u"有机化学", "O62", "Organic Chemistry"}, {u"无机化学", "O61", "Inorganic Chemistry"},
    {u"分子生物学", "Q7", "Molecular Biology"}, {u"细胞生物学", "Q2", "Cell Biology"},
    {u"生态学", "Q14", "Ecology"}, {u"遗传学", "Q3", "Genetics"},
    {u"宏观经济学", "F015", "Macroeconomics"}, {u"微观经济学", "F016", "Microeconomics"},
    {u"管理学", "C93", "Management"}, {u"市场营销", "F713.5", "Marketing"},
    {u"会计学", "F230", "Accounting"}, {u"金融学", "F830", "Finance"},
    {u"国际贸易", "F74", "International Trade"}, {u"统计学", "C8", "Statistics"},
    {u"中国古代史", "K22", "Ancient Chinese History"}, {u"中国近代史", "K25", "Modern Chinese History"},
    {u"世界通史", "K1", "World History"}, {u"中国哲学史", "B2", "History of Chinese Philosophy"},
    {u"西方哲学", "B5", "Western Philosophy"}, {u"伦理学", "B82", "Ethics"},
    {u"心理学", "B84", "Psychology"}, {u"社会学", "C91", "Sociology"},
    {u"法理学", "D90", "Jurisprudence"}, {u"宪法学", "D911", "Constitutional Law"},
    {u"民法学", "D913", "Civil Law"}, {u"政治学", "D0", "Political Science"},
    {u"中国古代文学", "I206.2", "Classical Chinese Literature"}, {u"中国现代文学", "I206.6", "Modern Chinese Literature"},
    {u"唐诗", "I222.742", "Tang Poetry"}, {u"宋词", "I222.844", "Song Lyrics"},
    {u"红楼梦", "I207.411", "Dream of the Red Chamber"}, {u"外国文学", "I106", "World Literature"},
    {u"语言学", "H0", "Linguistics"}, {u"现代汉语", "H1", "Modern Chinese"},
    {u"英语写作", "H315", "English Writing"}, {u"翻译理论", "H059", "Translation Theory"},
    {u"教育学", "G40", "Education"}, {u"体育科学", "G80", "Sport Science"},
    {u"艺术概论", "J0", "Introduction to Art"}, {u"中国书法", "J292", "Chinese Calligraphy"},
    {u"音乐欣赏", "J60", "Music Appreciation"}, {u"建筑设计", "TU2", "Architectural Design"},
    {u"材料力学", "TB301", "Mechanics of Materials"}, {u"机械设计", "TH122", "Mechanical Design"},
    {u"电路分析", "TM133", "Circuit Analysis"}, {u"信号与系统", "TN911.6", "Signals and Systems"},
    {u"自动控制原理", "TP13", "Automatic Control"}, {u"环境科学", "X", "Environmental Science"},
    {u"中医基础理论", "R22", "Basic Theory of Chinese Medicine"}, {u"临床医学", "R4", "Clinical Medicine"},
    {u"农业生态", "S181", "Agricultural Ecology"}, {u"地理信息系统", "P208", "Geographic Information Systems"},
};

// Three of the nine entries are empty, so a third of Chinese titles carry no prefix.
const QStringList kPrefixes = {QString(), QString(), QString(), u"现代"_s, u"实用"_s, u"高等"_s, u"新编"_s, u"简明"_s, u"当代"_s};
// One entry in eleven is empty, so most titles end with a suffix.
const QStringList kSuffixes = {QString(), u"导论"_s, u"教程"_s, u"研究"_s, u"概论"_s, u"原理"_s, u"基础"_s, u"史"_s, u"十讲"_s, u"方法"_s, u"案例分析"_s};
const QStringList kOtherTitles = {u"理论与实践"_s, u"原理与方法"_s, u"从入门到精通"_s, u"学习指导"_s, u"习题与解答"_s, u"一个比较研究"_s};
const QStringList kResponsibilityRoles = {u"著"_s, u"编著"_s, u"主编"_s, u"编"_s, u"译"_s};
const QStringList kSeries = {u"高等学校教材"_s, u"当代学术丛书"_s, u"研究生教学用书"_s, u"大学通识读本"_s, u"名家讲坛"_s};
const QStringList kEditions = {u"第2版"_s, u"第3版"_s, u"修订版"_s, u"第4版"_s};

// The length of code fixes how many digits of the ISBN are left for the title part.
struct Publisher {
    const char16_t* place;
    const char16_t* name;
    const char* code;  // ISBN publisher prefix
};

const std::vector<Publisher> kPublishers = {
    {u"北京", u"清华大学出版社", "302"}, {u"北京", u"人民出版社", "01"}, {u"上海", u"上海古籍出版社", "5325"},
    {u"北京", u"科学出版社", "03"}, {u"北京", u"高等教育出版社", "04"}, {u"北京", u"机械工业出版社", "111"},
    {u"北京", u"电子工业出版社", "121"}, {u"北京", u"中华书局", "101"}, {u"北京", u"商务印书馆", "100"},
    {u"北京", u"人民文学出版社", "02"}, {u"上海", u"上海译文出版社", "5327"}, {u"北京", u"北京大学出版社", "301"},
    {u"杭州", u"浙江大学出版社", "308"}, {u"武汉", u"武汉大学出版社", "307"}, {u"南京", u"南京大学出版社", "305"},
    {u"广州", u"广东人民出版社", "218"}, {u"上海", u"复旦大学出版社", "309"}, {u"北京", u"中国人民大学出版社", "300"},
};

// Used only for foreign records, which also get group "0" in place of "7".
const std::vector<Publisher> kForeignPublishers = {
    {u"New York", u"Springer", "0"}, {u"Cambridge", u"Cambridge University Press", "521"},
    {u"Oxford", u"Oxford University Press", "19"}, {u"Boston", u"Addison-Wesley", "201"},
};

}  // namespace

// Weights alternate 1 and 3 from the first digit; for "978730200001" the sum is 67, giving (10 -
// 7) % 10 = 3.
int Isbn13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    // Stops at the string's end, so a shorter string adds nothing for the missing positions.
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer modulus turns a sum that is already a multiple of ten into 0 rather than 10.
    return (10 - sum % 10) % 10;
}

QString PersonName(DemoRandom& random)
{
    return random.pick(kSurnames) + random.pick(kGivenNames);
}

DemoTitle MakeTitle(DemoRandom& random, qint64 number)
{
    DemoTitle t;
    const Topic& topic = random.pick(kTopics);
    // About one record in ten is foreign.
    t.chinese = !random.chance(0.1);
    t.classNo = QString::fromLatin1(topic.classNo);
    // range includes both ends, so pages run 80 to 960 and years 1985 to 2026.
    t.pages = random.range(80, 960);
    t.year = QString::number(random.range(1985, 2026));
    // Prices are whole yuan from 12 to 180 ending in ".00" or ".50", as in "35.50".
    t.price = QStringLiteral("%1.%2").arg(random.range(12, 180)).arg(random.chance(0.5) ? QStringLiteral("00") : QStringLiteral("50"));
    // The conditional operator evaluates only one branch, so exactly one draw is spent whichever
    // table is used.
    const Publisher& publisher = t.chinese ? random.pick(kPublishers) : random.pick(kForeignPublishers);
    t.place = QString::fromUtf16(publisher.place);
    t.publisher = QString::fromUtf16(publisher.name);
    // The title number keeps ISBNs apart: one publisher prefix, then the
    // remaining digits taken from the number.
    const QString group = t.chinese ? QStringLiteral("7") : QStringLiteral("0");
    const QString prefix = QString::fromLatin1(publisher.code);
    // The prefix and the title part together fill nine digits: prefix "302" leaves six, prefix
    // "01" leaves seven.
    const int titleDigits = 9 - static_cast<int>(prefix.size());
    qint64 modulus = 1;
    for (int i = 0; i < titleDigits; ++i)
        modulus *= 10;
    // Keeps only the low titleDigits digits of number, zero-padded, so with six digits the number
    // 1234567 becomes "234567" and 234567 gives the same part.
    const QString titlePart = QStringLiteral("%1").arg(number % modulus, titleDigits, 10, QLatin1Char('0'));
    // Digits joined without hyphens, which is the form Isbn13CheckDigit reads.
    const QString twelve = QStringLiteral("978") + group + prefix + titlePart;
    // The three-string arg fills %1 to %3 in one pass, leaving %4 for the check digit.
    t.isbn = QStringLiteral("978-%1-%2-%3-%4").arg(group, prefix, titlePart).arg(Isbn13CheckDigit(twelve));
    if (t.chinese) {
        // Prefix, topic and suffix are joined directly, e.g. "现代" + "数据结构" + "教程".
        t.title = random.pick(kPrefixes) + QString::fromUtf16(topic.name) + random.pick(kSuffixes);
        if (random.chance(0.3))
            t.otherTitle = random.pick(kOtherTitles);
        // The first author is kept separately; responsibility appends a role word with no space.
        t.author = PersonName(random);
        t.responsibility = t.author + random.pick(kResponsibilityRoles);
        t.subject = QString::fromUtf16(topic.name);
        // Series and edition are each drawn for about one Chinese record in five and stay empty
        // otherwise.
        if (random.chance(0.2))
            t.series = random.pick(kSeries);
        if (random.chance(0.2))
            t.edition = random.pick(kEditions);
    } else {
        // Function-local statics are built on the first foreign record and reused. This branch
        // leaves otherTitle, series and edition empty.
        static const QStringList patterns = {QStringLiteral("Introduction to %1"), QStringLiteral("%1"),
                                             QStringLiteral("Principles of %1"), QStringLiteral("A History of %1")};
        static const QStringList surnames = {QStringLiteral("Smith"), QStringLiteral("Johnson"), QStringLiteral("Brown"),
                                             QStringLiteral("Taylor"), QStringLiteral("Miller"), QStringLiteral("Wilson")};
        static const QStringList forenames = {QStringLiteral("John"), QStringLiteral("Mary"), QStringLiteral("Robert"),
                                              QStringLiteral("Linda"), QStringLiteral("David"), QStringLiteral("Susan")};
        t.title = random.pick(patterns).arg(QString::fromLatin1(topic.english));
        // Inverted "Surname, Forename" form, with responsibility prefixed by "by".
        t.author = random.pick(surnames) + QStringLiteral(", ") + random.pick(forenames);
        t.responsibility = QStringLiteral("by ") + t.author;
        t.subject = QString::fromLatin1(topic.english);
    }
    return t;
}

// Six area digits, eight date digits and a three-digit sequence from 001 to 999 make the seventeen
// characters the check loop reads.
QString IdentityCardNumber(DemoRandom& random, const QDate& birthday)
{
    static const QStringList areas = {QStringLiteral("110101"), QStringLiteral("310104"), QStringLiteral("440106"),
                                      QStringLiteral("330102"), QStringLiteral("420102"), QStringLiteral("510104")};
    const QString body = random.pick(areas) + birthday.toString(QStringLiteral("yyyyMMdd"))
                         + QStringLiteral("%1").arg(random.range(1, 999), 3, 10, QLatin1Char('0'));
    // The weighted sum taken modulo 11 indexes checks: a remainder of 0 gives '1' and a remainder
    // of 2 gives 'X'.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += body.at(i).digitValue() * weights[i];
    // The seventeen body characters plus one check character give the eighteen-character number.
    return body + QLatin1Char(checks[sum % 11]);
}

}  // namespace demo
