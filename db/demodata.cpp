// The demo library's own collection and circulation: titles with their MARC
// records, copies, readers and cards, and loans, requests, arrivals, fines
// and history in every state, consistent with one another (a copy's lending
// flag, its loan rows and its consignment rows always agree).

#include "db/democontext.h"
#include "db/demomarc.h"
#include "platform/text/codepage.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace demo {

using namespace Qt::StringLiterals;

namespace {

// Folds the seed, a stream number and an index into one 64-bit value, then runs three
// xor-shift-and-multiply rounds so that neighbouring indexes or streams give unrelated results.
// Every DemoRandom in this file is seeded from it, so any single title, reader or draw can be
// rebuilt from its index alone, with no other state needed.
quint64 mix(quint64 seed, quint64 stream, quint64 index)
{
    // Stream is offset by one before multiplying, so stream 0 still changes the sum. With seed s,
    // stream 1 and index 0, the start value is s plus twice the first constant.
    quint64 z = seed + 0x9E3779B97F4A7C15ull * (stream + 1) + index * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One stream per planning or loading step. Each step draws from its own sequence, so adding or
// removing draws in one step leaves the draws of every other step, and so the rest of the data,
// unchanged. Secondary draws use offsets such as TitleStream + 100, or literals such as 77, 78 and
// 79, which stay clear of these values.
enum Stream : quint64 {
    TitleStream = 1,
    ItemStream,
    ReaderStream,
    HistoryStream,
    CirculationStream,
    ExtraStream,
    RegisterStream,
    ReservationStream,
    LogStream,
};

// The title's MARC record number: one-based and zero-padded to ten digits, so title 0 gives
// "0000000001" and title 41 gives "0000000042".
QString marcNumber(qsizetype title)
{
    return QStringLiteral("%1").arg(title + 1, 10, 10, QLatin1Char('0'));
}

// The copy's property number: the same ten-digit one-based form as marcNumber. Register-only
// copies are numbered after the circulating ones, so their numbers never clash.
QString propNumber(qsizetype item)
{
    return QStringLiteral("%1").arg(item + 1, 10, 10, QLatin1Char('0'));
}

// The copy's barcode: "C" and the one-based index padded to nine digits. Item 0 gives
// "C000000001".
QString barcode(qsizetype item)
{
    return QStringLiteral("C%1").arg(item + 1, 9, 10, QLatin1Char('0'));
}

// The reader's certificate id: reader 0 is "2023000001" and reader 9 is "2023000010". The ids have
// no padding, so they stay ten digits only while the offset keeps them there.
QString readerId(qsizetype reader)
{
    return QStringLiteral("%1").arg(2023000001 + reader);
}

// The card barcode: "D", the one-based reader number padded to eight digits, then the card's
// generation digit. Reader 0's replacement card (generation 1) is "D000000011". The first card of
// a reader whose lost card was replaced keeps generation 0.
QString cardBarcode(qsizetype reader, int generation)
{
    return QStringLiteral("D%1%2").arg(reader + 1, 8, 10, QLatin1Char('0')).arg(generation);
}

// What the rest of the data needs to know of a title without rebuilding it.
struct TitleKey {
    // Class number, a slash and the one-based title number, for example "TP312/15" for title 14.
    // marcRecord splits it back at the slash for field 905.
    QString callNo;
    char circType;    // '1' Chinese book, '2' foreign, '3' reference
    char grade;       // lending grade '1'..'3'
    bool chinese;
};

// A newcomer's first walk at the main campus's desk: readers and copies at
// fixed places of the numbering, put in fixed states relative to today, so
// that their cards and barcodes can be named in advance whatever the draws
// and the date. Libraries too small to spare them go without.
namespace walk {
// Reader and item indexes below these counts are kept out of every random pick (pickReader, take,
// planReservationArrivals), so their states stay exactly as the walk sets them.
constexpr int Borrower = 0;       // may borrow; a consigned copy waits for him at the desk
constexpr int Debtor = 1;         // owes an overdue fine
// Number of leading readers the walk reserves. walkReader tests the index against this bound.
constexpr int Readers = 2;
constexpr int WaitingCopy = 0;    // the east campus's, waiting at the main desk for the borrower
constexpr int CopyToLend = 1;     // on the shelf at the main desk
constexpr int CopyOnLoan = 2;     // lent at the main desk to the borrower
constexpr int RequestedCopy = 3;  // in the closed store; its title has requests taken at the main desk
// Also the bound on walk titles: planItems gives item i title i while i is below the title count,
// so the walk's four copies carry titles 0 to 3.
constexpr int Items = 4;
// Most requests planCirculation takes for the walk's closed-store copy, from readers homed at the
// main desk.
constexpr int Requests = 2;
// Where they stand: indexes into the demo locations.
constexpr quint8 MainDesk = 0;
constexpr quint8 ClosedStore = 2;
constexpr quint8 EastDesk = 3;
}  // namespace walk

// What planning has done with a copy. Each value other than Shelf is set together with its
// lendFlag: Lent '1', ReservationHold '2', ConsignWaiting '3'. A collected consignment is also
// '1', and a returned one keeps '0'.
enum class ItemUse : quint8 { Shelf, Lent, ReservationHold, ConsignWaiting, ConsignCollected, ConsignReturned };

// Planning state of one circulating copy. The same index gives its property number, barcode and
// item row.
struct ItemKey {
    int title;
    quint8 location;  // index into the demo locations
    // Two characters and a terminator. planItems fills it with qstrncpy, and the later steps
    // compare it with qstrcmp. "41" is the only state that planCirculation treats as lendable.
    char state[3];    // book_stat_code
    ItemUse use;
    // Written to book_lend_flag. '0' on the shelf, '1' lent, '2' held for a reservation, '3' a
    // consigned copy waiting for its reader.
    char lendFlag;
    // Set to the pick-up desk while a consigned copy is away from home. loadItems writes the home
    // code to cur_loca when this is -1.
    int curLocation;  // index of the current location, -1 when home
};

// Drawn in planReaders. Only Valid and LostReplaced allow borrowing. LostReplaced makes
// loadReaders write two card rows, and both lost states add a cert_loss row.
enum class CardState : quint8 { Valid, Lost, LostReplaced, Suspended, Expired, Cancelled };

// Planning and running totals for one reader. Later steps change loans, prepaid and pointsSpent,
// so the order of the steps in build matters.
struct ReaderKey {
    char type;        // '1'..'5'
    // Index into m_desks, not into the locations. planReaders draws it from 0 to 3.
    quint8 homeDesk;  // index into the consignment desks
    CardState card;
    // Sum of the reader's unpaid overdue fines. planHistory adds it up from historyOf, which
    // loadHistory calls again, so the debt matches the open fine rows.
    double debt = 0;
    bool violation = false;
    // Open loans planned so far, consignments waiting at a desk included. pickReader passes over a
    // reader with eight or more.
    int loans = 0;
    // Credit points. planHistory draws them, fineRow spends them through pointsSpent, and
    // loadExtras writes movements that add back up to this value.
    int credit = 0;
    // Set by loadReaders while it writes the reader's row, and read by collectAccountMovements,
    // which must run after it.
    double prepaid = 0;   // obligate
    // Raised by ten each time fineRow lets points pay part of a fine. loadExtras books the total
    // as a negative credit movement.
    int pointsSpent = 0;  // credit points that paid part of a fine
};

// A copy of the register alone (indi_acct without an item row): being
// accepted or catalogued, or no longer circulating.
struct RegisterCopy {
    // Title index. planRegister draws it from the whole range, so several register copies can
    // share a title.
    int title;
    quint8 location;
    // Points at one of planRegister's static literals and is never owned or freed.
    const char* state;
};

// Plans the whole library in memory, then writes it table by table through the loader. Planning
// fills the vectors below, and loading reads them back, so the rows of different tables stay
// consistent with one another.
class LibraryBuilder {
public:
    // Keeps the indexes of the locations that act as consignment desks, in location order.
    // planReaders draws home desks 0 to 3, and the extra reservations in loadCirculation use n %
    // 4, so at least four desks are needed.
    LibraryBuilder(TableLoader& loader, const DemoContext& context) : m_loader(loader), m_context(context)
    {
        for (qsizetype i = 0; i < static_cast<qsizetype>(DemoLocations().size()); ++i) {
            if (DemoLocations()[static_cast<size_t>(i)].consignmentDesk)
                m_desks.push_back(static_cast<int>(i));
        }
        // The walk needs ten readers (two for the walk, with others left to take its requests) and
        // four titles and copies. With fewer, no index counts as a walk index, and the walk's
        // loans and requests are never planned.
        m_walk = size().readers >= 10 && size().titles >= walk::Items && size().items >= walk::Items;
    }

    // Every plan step runs before any load step. The load steps run in a fixed order: loadReaders
    // sets prepaid before collectAccountMovements reads it. loadHistory's fines add payments and
    // spent points that loadExtras then writes. loadLog comes last because the earlier steps all
    // append to m_logs.
    void build()
    {
        // Titles come first: items need their count, and every later step needs their circulation
        // types.
        planTitles();
        // planItems must precede planRegister, because registerIndex numbers register copies after
        // m_items.size().
        planItems();
        planRegister();
        planReaders();
        planCirculation();
        // Must follow planCirculation. It takes only copies that are still on the shelf with
        // lendFlag '0' after the loans, consignments and holds.
        planReservationArrivals();
        planHistory();

        // Loading starts only after planning is complete, because the streamed rows read the final
        // state of the plan.
        loadTitles();
        loadItems();
        loadReaders();
        // Runs before loadHistory and loadExtras append their payments, so each reader's own
        // movements come first in m_payments.
        collectAccountMovements();
        loadCirculation();
        loadHistory();
        loadExtras();
        // Writes m_logs, which every earlier load step fills, and then streams the routine
        // traffic.
        loadLog();
    }

    // The highest rele_key_no planCirculation gave out, which equals the number of request rows.
    // LoadLibraryData returns it.
    qint64 lastRequestKey() const { return m_lastRequestKey; }

private:
    // ---- planning ------------------------------------------------------------

    const DemoSize& size() const { return m_context.options.size; }
    // Every mix call starts from this seed, so the same options always give the same library.
    quint64 seed() const { return m_context.options.seed; }
    // False for every index when the library is too small for the walk.
    bool walkReader(qsizetype reader) const { return m_walk && reader < walk::Readers; }
    bool walkItem(qsizetype item) const { return m_walk && item < walk::Items; }
    bool walkTitle(qsizetype title) const { return m_walk && title < walk::Items; }
    // DemoLocations() is indexed with size_t. The ItemKey and RegisterCopy locations are small
    // indexes into it.
    const DemoLocation& location(int index) const { return DemoLocations()[static_cast<size_t>(index)]; }
    QString locationCode(int index) const { return QString::fromLatin1(location(index).code); }
    QString campusOf(int index) const { return QString::fromLatin1(location(index).campus); }

    // Rebuilds a title's metadata from its own seed on every call instead of storing it. Loading
    // titles, items, records, index terms and shelves all call it again and get identical values.
    // It also works for indexes past the collection, as loadExtras uses for order records.
    DemoTitle titleMeta(qsizetype title) const
    {
        DemoRandom random(mix(seed(), TitleStream, static_cast<quint64>(title)));
        return MakeTitle(random, title);
    }

    // Keeps only what other steps need from each title. The metadata itself is drawn again through
    // titleMeta when rows are written.
    void planTitles()
    {
        m_titles.reserve(static_cast<size_t>(size().titles));
        for (qsizetype t = 0; t < size().titles; ++t) {
            const DemoTitle meta = titleMeta(t);
            DemoRandom random(mix(seed(), TitleStream + 100, static_cast<quint64>(t)));
            TitleKey key;
            key.chinese = meta.chinese;
            key.callNo = meta.classNo + u'/' + QString::number(t + 1);
            // Foreign titles are always '2'. A Chinese title is '3' (reference, lent by the hour
            // under rule 0000000004) with a 5% chance, and '1' otherwise.
            key.circType = !meta.chinese ? '2' : random.chance(0.05) ? '3' : '1';
            // Grade: '1' for a draw below 0.9, '2' up to 0.98, '3' above. With g = 0.95 the title
            // gets grade '2'.
            const double g = random.uniform();
            key.grade = g < 0.9 ? '1' : g < 0.98 ? '2' : '3';
            // The walk's titles are never reference or higher-grade titles, so their loans use the
            // ordinary day rules. The grade draws still happen, which keeps the stream aligned.
            if (walkTitle(t)) {
                // Lent for days at the lowest grade, as most titles are.
                key.circType = meta.chinese ? '1' : '2';
                key.grade = '1';
            }
            m_titles.push_back(key);
        }
    }

    // Gives each copy a home, a state and an untouched circulation status. Later steps change only
    // the use, lendFlag and curLocation of copies whose state is "41".
    void planItems()
    {
        DemoRandom random(mix(seed(), ItemStream, 0));
        // Where the copies stand: the lending desks hold the open collections,
        // the closed store the older copies, the reading room reference copies.
        const std::vector<std::pair<int, double>> weights = {{0, 0.42}, {1, 0.05}, {2, 0.15}, {3, 0.23}, {4, 0.15}};
        // The first titles copies take titles in order, so every title has at least one copy when
        // there are as many items as titles. The rest take random titles.
        m_items.reserve(static_cast<size_t>(size().items));
        for (qsizetype i = 0; i < size().items; ++i) {
            ItemKey item{};
            item.title = i < size().titles ? static_cast<int>(i) : random.range(0, size().titles - 1);
            // Weighted pick: subtract each weight until the draw falls below one. With w = 0.5:
            // 0.5 - 0.42 leaves 0.08, which is not below 0.05, so 0.03 is left, which is below
            // 0.15, giving location 2. If rounding leaves w past the last weight, the loop ends on
            // location 4, since the location is assigned before each test.
            double w = random.uniform();
            for (const auto& [index, weight] : weights) {
                item.location = static_cast<quint8>(index);
                if (w < weight)
                    break;
                w -= weight;
            }
            const char* state = "41";
            // Every copy homed at location 1 gets "43" and so is never lent. Elsewhere about 97.2%
            // of copies get "41", and the rest fall into five other states whose bands total 2.8%.
            if (item.location == 1) {
                state = "43";
            } else {
                const double s = random.uniform();
                if (s < 0.01)
                    state = "42";
                else if (s < 0.015)
                    state = "38";
                else if (s < 0.02)
                    state = "3C";
                else if (s < 0.025)
                    state = "16";
                else if (s < 0.028)
                    state = "33";
            }
            // The walk's copies get fixed homes (east desk, main desk twice, closed store) and the
            // lendable state. The draws above still run, so later items' draws are unchanged.
            if (walkItem(i)) {
                static constexpr quint8 homes[walk::Items] = {walk::EastDesk, walk::MainDesk, walk::MainDesk, walk::ClosedStore};
                item.location = homes[i];
                state = "41";
            }
            // Copies at most two characters plus the terminator into the three-byte field.
            qstrncpy(item.state, state, 3);
            item.use = ItemUse::Shelf;
            item.lendFlag = '0';
            item.curLocation = -1;
            m_items.push_back(item);
        }
    }

    // Copies in the register alone, one in a hundred, in every state a copy
    // out of circulation can be in.
    void planRegister()
    {
        // Thirteen states. A copy with one of these states gets only a register (indi_acct) row
        // and never an item row.
        static const char* const states[] = {"11", "12", "13", "14", "15", "17", "34", "35", "36", "37", "39", "3A", "3B"};
        // At least 26 copies, so each state appears at least twice, and otherwise one per hundred
        // circulating items. States are assigned round-robin by k % 13, not drawn.
        const qsizetype count = std::max<qsizetype>(2 * std::size(states), size().items / 100);
        DemoRandom random(mix(seed(), RegisterStream, 0));
        // With no titles there is no title to draw, so the register stays empty.
        for (qsizetype k = 0; k < count && size().titles > 0; ++k) {
            m_register.push_back({random.range(0, size().titles - 1), static_cast<quint8>(random.range(0, 4)),
                                  states[static_cast<size_t>(k) % std::size(states)]});
        }
    }

    // Register copies follow the circulating ones in the numbering.
    qsizetype registerIndex(size_t k) const { return static_cast<qsizetype>(m_items.size() + k); }

    // The draws run for every reader, the walk's included, so changing the walk does not shift
    // anyone else's type, desk or card.
    void planReaders()
    {
        DemoRandom random(mix(seed(), ReaderStream, 0));
        m_readers.reserve(static_cast<size_t>(size().readers));
        for (qsizetype r = 0; r < size().readers; ++r) {
            ReaderKey reader;
            const double t = random.uniform();
            // Type bands: 55% '1', 20% '2', 15% '3', 5% '4', 5% '5'. Type '3' readers get rule
            // 0000000002, type '4' readers cannot request consignments and pay a deposit.
            reader.type = t < 0.55 ? '1' : t < 0.75 ? '2' : t < 0.9 ? '3' : t < 0.95 ? '4' : '5';
            const double d = random.uniform();
            // Home desk: 50% desk 0, 10% desk 1, 25% desk 2, 15% desk 3.
            reader.homeDesk = static_cast<quint8>(d < 0.5 ? 0 : d < 0.6 ? 1 : d < 0.85 ? 2 : 3);
            const double c = random.uniform();
            // Card bands: 1% cancelled, 1% lost, 1.5% lost and replaced, 1% suspended, 2% expired,
            // and 93.5% valid.
            reader.card = c < 0.01   ? CardState::Cancelled
                          : c < 0.02 ? CardState::Lost
                          : c < 0.035 ? CardState::LostReplaced
                          : c < 0.045 ? CardState::Suspended
                          : c < 0.065 ? CardState::Expired
                                       : CardState::Valid;
            // Both walk readers become type '1' with valid cards at the main desk, so they can
            // borrow and request.
            if (walkReader(r)) {
                reader.type = '1';
                reader.homeDesk = 0;
                reader.card = CardState::Valid;
            }
            m_readers.push_back(reader);
        }
    }

    // A replaced card lets its reader borrow again. A lost card does not.
    bool canBorrow(const ReaderKey& reader) const
    {
        return reader.card == CardState::Valid || reader.card == CardState::LostReplaced;
    }

    // A reader who may ask for consignments: a valid card and a type that may.
    bool canRequest(const ReaderKey& reader) const { return canBorrow(reader) && reader.type != '4'; }

    // Draws up to 200 readers and returns the first that fits, or -1 if none does. Callers either
    // stop their loop or skip one pass on -1. The same random object advances on every attempt, so
    // a failed pick still consumes draws.
    int pickReader(DemoRandom& random, bool requester, int otherThanCampusOfLocation = -1)
    {
        // Bounded tries instead of a filtered list, so a tiny or mostly ineligible reader base
        // ends the search rather than looping forever.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int r = random.range(0, size().readers - 1);
            const ReaderKey& reader = m_readers[static_cast<size_t>(r)];
            if (walkReader(r))
                continue;
            // A borrower needs a usable card. A requester also needs a type other than '4'.
            if (requester ? !canRequest(reader) : !canBorrow(reader))
                continue;
            // Eight open loans is the cap that every planning step respects, consignments waiting
            // at the desk included.
            if (reader.loans >= 8)
                continue;
            // For consignments: the reader's home desk must be on another campus than the copy's
            // location, so the copy really travels. Comparison is by campus, not by desk.
            if (otherThanCampusOfLocation >= 0
                && campusOf(m_desks[reader.homeDesk]) == campusOf(otherThanCampusOfLocation))
                continue;
            return r;
        }
        // No fitting reader in 200 tries.
        return -1;
    }

    // One open loan. A lend_lst row and an open lend_hist row are written for each. The day fields
    // are offsets from today, so the data stays relative to the run date.
    struct Loan {
        int item;
        int reader;
        // Lend and due days are offsets from today, for example -50 means fifty days ago.
        int lendDay;      // days from today (negative: past)
        int dueDay;
        // Seconds after midnight of the lend day. A rule 0000000004 loan is due four hours after
        // this.
        int seconds;
        QString rule;
        bool consignment;
        bool reservation = false;  // lent to the reader the copy was kept for
    };

    // One relegate_lst row. Allocated requests carry the index of their arrival, and open ones
    // carry their queue position.
    struct Request {
        int reader;
        int title;
        int holding;      // location index
        int pickup;       // location index
        int queue;        // position while open, else 0
        // The flag decides which fields mean something: only '0' has a queue position, and only
        // '1' has an arrival.
        char flag;        // '0' open, '1' allocated, '2' cancelled, '3' self-cancelled
        int day;          // request day from today
        int keepDays;
        // Numbered from 1 in vector order once every request exists. The arrival rows repeat it.
        qint64 key;
        int arrival = -1; // index into m_arrivals
    };

    // One relegate_arri_lst row for an allocated request. In loadCirculation, flag '1' means not
    // yet received, '3' or above means lent, '4' or above means returned, and '5' also gets the
    // check-in logs.
    struct Arrival {
        int item;
        int reader;
        // Index into m_requests, taken as its size just before the request is pushed, so it points
        // at the matching request.
        int request;
        char flag;        // '1'..'6'
        int allocatedDay;
        int keepDays;
        int lendDay = 0;
        int returnDay = 0;
    };

    // Checked in order: a reference title gives rule 0000000004 whatever the reader; otherwise a
    // type '3' reader gives 0000000002; otherwise a foreign title gives 0000000003; otherwise
    // 0000000001. A type '3' reader with a foreign title thus gets 0000000002.
    QString ruleFor(const ReaderKey& reader, const TitleKey& title) const
    {
        if (title.circType == '3')
            return QStringLiteral("0000000004");
        if (reader.type == '3')
            return QStringLiteral("0000000002");
        if (title.circType == '2')
            return QStringLiteral("0000000003");
        return QStringLiteral("0000000001");
    }

    // Rule 0000000002 lends for 90 days and 0000000003 for 60. Every other rule, 0000000004
    // included, gives 30, so callers handle the hour rule themselves where it matters.
    int loanDays(const QString& rule) const
    {
        if (rule == QLatin1String("0000000002"))
            return 90;
        if (rule == QLatin1String("0000000003"))
            return 60;
        return 30;
    }

    // Plans every open loan, consignment, request and hold from one stream. The order of the
    // sections matters: they take copies from one shared shuffled list and raise reader loan
    // counts that later picks check.
    void planCirculation()
    {
        DemoRandom random(mix(seed(), CirculationStream, 0));
        // Only "41" copies are candidates. The walk's copies are among them but are skipped by
        // take.
        std::vector<int> shelf;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (qstrcmp(m_items[i].state, "41") == 0)
                shelf.push_back(static_cast<int>(i));
        }
        // A shuffled order of lendable copies, taken from the front for each use.
        for (size_t i = shelf.size(); i > 1; --i)
            std::swap(shelf[i - 1], shelf[static_cast<size_t>(random.range(0, static_cast<int>(i) - 1))]);
        // Shared position in the shuffled list. Each copy is handed out at most once across loans,
        // consignments and holds.
        size_t next = 0;
        // Returns the next unused non-walk copy, or -1 once the list runs out. With heldOnly set,
        // copies away from the consignment desks are passed over and lost to later calls too.
        auto take = [&](bool heldOnly) -> int {
            while (next < shelf.size()) {
                const int item = shelf[next++];
                // Walk copies are consumed here but never used, so planWalkLoans and the walk
                // requests find them untouched.
                if (walkItem(item))
                    continue;
                // Consignments must start from a consignment desk, because the request's holding
                // location is the copy's home.
                if (!heldOnly || m_desks.end() != std::find(m_desks.begin(), m_desks.end(), m_items[static_cast<size_t>(item)].location))
                    return item;
            }
            return -1;
        };

        // Ordinary loans, some of them overdue.
        const size_t loans = m_items.size() * 8 / 100;
        // Eight percent of all copies are attempted. The loop stops early when copies or readers
        // run out.
        for (size_t n = 0; n < loans; ++n) {
            const int item = take(false);
            const int reader = pickReader(random, false);
            if (item < 0 || reader < 0)
                break;
            ItemKey& copy = m_items[static_cast<size_t>(item)];
            ReaderKey& borrower = m_readers[static_cast<size_t>(reader)];
            const QString rule = ruleFor(borrower, m_titles[static_cast<size_t>(copy.title)]);
            // Lent up to 80 days ago. With rule 0000000001, a loan from day -50 was due on day
            // -20, so about a third of these loans end up overdue.
            const int lendDay = -random.range(0, 80);
            // An hour loan is due the day it was lent. loadCirculation adds the four hours to its
            // due time.
            const int due = rule == QLatin1String("0000000004") ? lendDay : lendDay + loanDays(rule);
            copy.use = ItemUse::Lent;
            copy.lendFlag = '1';
            ++borrower.loans;
            // The lend time falls between 08:00 and 20:00 of the lend day.
            m_loans.push_back({item, reader, lendDay, due, random.range(8 * 3600, 20 * 3600), rule, false});
        }

        // The consignment road: copies allocated, received, collected,
        // returned and checked in, each with the request it served.
        const size_t road = std::max<size_t>(40, m_items.size() / 100);
        // At least 40 attempts, or one per hundred copies. A copy is used up even when no fitting
        // reader is found for it.
        for (size_t n = 0; n < road; ++n) {
            const int item = take(true);
            if (item < 0)
                break;
            ItemKey& copy = m_items[static_cast<size_t>(item)];
            // The requester must live on another campus than the copy's home, so the request has a
            // real pick-up desk elsewhere.
            const int reader = pickReader(random, true, copy.location);
            if (reader < 0)
                continue;
            ReaderKey& requester = m_readers[static_cast<size_t>(reader)];
            const double stage = random.uniform();
            // Stage bands: 20% '1', 20% '2', 15% '3', 20% '4', 22% '5', 3% '6'.
            const char flag = stage < 0.2 ? '1' : stage < 0.4 ? '2' : stage < 0.55 ? '3' : stage < 0.75 ? '4' : stage < 0.97 ? '5' : '6';
            // Returned consignments are older, 30 to 200 days, so their lend and return fit in the
            // past. Open ones were requested 2 to 12 days ago.
            const int requestDay = flag >= '4' ? -random.range(30, 200) : -random.range(2, 12);
            // Allocation follows the request by one or two days.
            const int allocatedDay = requestDay + random.range(1, 2);
            // Allocated requests have no queue position and keep 15 days. The key is filled in
            // once all requests exist.
            Request request{reader, copy.title, copy.location, m_desks[requester.homeDesk], 0, '1', requestDay, 15, 0};
            // Arrivals keep the copy at the pick-up desk for ten days.
            Arrival arrival{item, reader, static_cast<int>(m_requests.size()), flag, allocatedDay, 10};
            const QString rule = ruleFor(requester, m_titles[static_cast<size_t>(copy.title)]);
            // Allocated ('1') or received ('2') but not collected. The copy counts as a loan to
            // the requester from the allocation day, so the reader's loan count and lend_lst agree
            // with lendFlag '3'.
            if (flag == '1' || flag == '2') {
                copy.use = ItemUse::ConsignWaiting;
                copy.lendFlag = '3';
                // Only a received copy is already at the pick-up desk. One still travelling stays
                // at home as far as cur_loca shows.
                copy.curLocation = flag == '2' ? request.pickup : -1;
                ++requester.loans;
                // The waiting copy's loan row is marked as a consignment, so loadCirculation logs
                // no desk loan for it.
                m_loans.push_back({item, reader, allocatedDay, allocatedDay + loanDays(rule), 36000, rule, true});
            } else if (flag == '3') {
                arrival.lendDay = allocatedDay + random.range(1, 5);
                copy.use = ItemUse::ConsignCollected;
                copy.lendFlag = '1';
                copy.curLocation = request.pickup;
                ++requester.loans;
                m_loans.push_back({item, reader, arrival.lendDay, arrival.lendDay + loanDays(rule), 40000, rule, true});
            } else {
                arrival.lendDay = allocatedDay + random.range(1, 5);
                // The return falls 5 to 25 days after the lend but no later than yesterday. Stages
                // '5' and '6' leave the copy back home on the shelf, and none of the returned
                // stages add a loan.
                arrival.returnDay = std::min(-1, arrival.lendDay + random.range(5, 25));
                // Stage '4' is the only returned stage still away from home, so its copy keeps a
                // current location but lendFlag '0'.
                if (flag == '4') {
                    // Returned at the pick-up desk and on its way home.
                    copy.use = ItemUse::ConsignReturned;
                    copy.curLocation = request.pickup;
                }
            }
            // Cross-links the pair through their positions, which are both taken before either
            // push.
            request.arrival = static_cast<int>(m_arrivals.size());
            m_requests.push_back(request);
            m_arrivals.push_back(arrival);
        }

        // Runs before the open requests are keyed, so the walk's own allocated request comes
        // before them and gets a low key.
        if (m_walk)
            planWalkLoans();

        // Open requests, queued per title and holding location.
        QSet<QString> open;  // reader and title of every open request
        // Counter per "title/location". Incrementing it gives queue positions 1, 2, 3 in the order
        // the requests are taken.
        QHash<QString, int> queues;
        // Records the pair as open and queues the request behind the earlier ones for the same
        // title and holding location. Example: the third open request for title 5 held at location
        // 0 gets queue 3.
        auto queueRequest = [&](int reader, const ItemKey& copy, int day) {
            open.insert(QStringLiteral("%1/%2").arg(reader).arg(copy.title));
            // Key is title then location, so the same title held at two places has two independent
            // queues.
            const int position = ++queues[QStringLiteral("%1/%2").arg(copy.title).arg(copy.location)];
            m_requests.push_back({reader, copy.title, copy.location,
                                  m_desks[m_readers[static_cast<size_t>(reader)].homeDesk], position, '0', day, 15, 0});
        };
        // Takes the first readers from index 2 upward who can request, are homed at the main desk
        // and have room for a loan, until two are found.
        if (m_walk) {
            // Taken today at the main desk by its own readers, for the closed
            // store's copy: the allocation desk's request list, which opens
            // on today and the main campus, shows them at once.
            const ItemKey& copy = m_items[walk::RequestedCopy];
            int taken = 0;
            // Scans in index order rather than randomly, so which readers hold the walk's requests
            // does not depend on the draws.
            for (int r = walk::Readers; r < size().readers && taken < walk::Requests; ++r) {
                const ReaderKey& reader = m_readers[static_cast<size_t>(r)];
                // Readers homed elsewhere are skipped, because the walk's requests must be picked
                // up at the main desk.
                if (!canRequest(reader) || m_desks[reader.homeDesk] != walk::MainDesk || reader.loans >= 8)
                    continue;
                queueRequest(r, copy, 0);
                ++taken;
            }
        }
        // openRequests is a number of attempts. Skipped attempts produce nothing, so the final
        // count is usually lower.
        for (int n = 0; n < size().openRequests; ++n) {
            const int item = random.range(0, static_cast<int>(m_items.size()) - 1);
            const ItemKey& copy = m_items[static_cast<size_t>(item)];
            // Only copies held at a consignment desk get requests.
            if (std::find(m_desks.begin(), m_desks.end(), copy.location) == m_desks.end())
                continue;
            // The walk's titles keep the queues the walk gave them.
            if (walkTitle(copy.title))
                continue;
            // Uses the same campus rule as the consignment road.
            const int reader = pickReader(random, true, copy.location);
            if (reader < 0)
                continue;
            // One open request per reader and title. A duplicate draw is skipped instead of
            // retried.
            const QString key = QStringLiteral("%1/%2").arg(reader).arg(copy.title);
            if (open.contains(key))
                continue;
            // One in ten has run out of its keep period and waits for the clearing.
            const int day = random.chance(0.1) ? -random.range(20, 40) : -random.range(0, 10);
            queueRequest(reader, copy, day);
        }
        // Requests that ended without a copy.
        for (int n = 0; n < std::max(10, size().openRequests / 5); ++n) {
            // These attempts skip the desk and walk checks, so any copy's title and location may
            // appear. Flag '2' is drawn 70% of the time and '3' otherwise, and the queue stays 0.
            const int item = random.range(0, static_cast<int>(m_items.size()) - 1);
            // A fixed number of attempts: ten at least, or a fifth of openRequests.
            const int reader = pickReader(random, true, m_items[static_cast<size_t>(item)].location);
            if (reader < 0)
                continue;
            m_requests.push_back({reader, m_items[static_cast<size_t>(item)].title, m_items[static_cast<size_t>(item)].location,
                                  m_desks[m_readers[static_cast<size_t>(reader)].homeDesk], 0,
                                  random.chance(0.7) ? '2' : '3', -random.range(10, 120), 15, 0});
        }
        // Keys follow vector order: the road's allocated requests, the walk's, the open ones, then
        // the ended ones.
        qint64 key = 0;
        for (Request& request : m_requests)
            request.key = ++key;
        // Equals the number of requests, which is zero if none were made.
        m_lastRequestKey = key;

        // Reservations: copies held for a reader, and reservations still waiting.
        const size_t holds = std::max<size_t>(5, m_items.size() / 300);
        // At least five holds, or one per 300 copies, taken from the same shuffled list after the
        // loans and consignments.
        for (size_t n = 0; n < holds; ++n) {
            const int item = take(false);
            const int reader = pickReader(random, false);
            if (item < 0 || reader < 0)
                break;
            // A hold adds nothing to the reader's loan count. loadCirculation writes its preg rows
            // from m_holds.
            m_items[static_cast<size_t>(item)].use = ItemUse::ReservationHold;
            m_items[static_cast<size_t>(item)].lendFlag = '2';
            m_holds.push_back({item, reader});
        }
    }

    // The walk's borrower has a copy on loan from the main desk and a
    // consigned copy from the east campus waiting for him there, received two
    // days ago and kept ten.
    void planWalkLoans()
    {
        // Hands the borrower two loans directly, bypassing pickReader, so his count rises by two
        // whatever it was.
        ReaderKey& borrower = m_readers[walk::Borrower];
        ItemKey& waiting = m_items[walk::WaitingCopy];
        // Received at the main desk two days ago. With the arrival's ten keep days, the keep ends
        // eight days from today.
        const int allocatedDay = -2;
        // Requested four days ago, allocated and held at the east campus, to be picked up at the
        // main desk.
        Request request{walk::Borrower, waiting.title, waiting.location, walk::MainDesk, 0, '1', -4, 15, 0};
        // Both cross-links are taken from the vector sizes before either push, so they point at
        // each other.
        request.arrival = static_cast<int>(m_arrivals.size());
        // Flag '2': the copy has been received at the pick-up desk and is waiting there.
        m_arrivals.push_back({walk::WaitingCopy, walk::Borrower, static_cast<int>(m_requests.size()), '2', allocatedDay, 10});
        m_requests.push_back(request);
        waiting.use = ItemUse::ConsignWaiting;
        waiting.lendFlag = '3';
        waiting.curLocation = walk::MainDesk;
        const QString holdRule = ruleFor(borrower, m_titles[static_cast<size_t>(waiting.title)]);
        // A waiting consigned copy counts as a loan from its allocation day, as on the consignment
        // road.
        m_loans.push_back({walk::WaitingCopy, walk::Borrower, allocatedDay, allocatedDay + loanDays(holdRule), 36000, holdRule, true});
        ++borrower.loans;

        // The main desk's copy, lent three days ago. CopyToLend is left on the shelf for the walk.
        ItemKey& lent = m_items[walk::CopyOnLoan];
        const QString rule = ruleFor(borrower, m_titles[static_cast<size_t>(lent.title)]);
        lent.use = ItemUse::Lent;
        lent.lendFlag = '1';
        // Not a consignment, so loadCirculation also writes its loan to the operation log.
        m_loans.push_back({walk::CopyOnLoan, walk::Borrower, -3, -3 + loanDays(rule), 40000, rule, false});
        ++borrower.loans;
    }

    // Copies that came for a reservation besides the ones still kept: some
    // lent to the reader, some whose arrival was deleted.
    struct ReservationArrival {
        // Must be a shelf copy untouched by planCirculation. Lent ones also become loans marked as
        // reservations.
        int item;
        int reader;
        // '1' for a copy lent to the reader, '2' for an arrival deleted without a loan.
        char deal;  // pregarri_deal_flag
        int day;    // the arrival's day
    };

    // Adds reservation arrivals on top of the holds. The copies come from random draws, not from
    // the shuffled list.
    void planReservationArrivals()
    {
        DemoRandom random(mix(seed(), ReservationStream, 0));
        // At least six, or one per 400 copies.
        const size_t wanted = std::max<size_t>(6, m_items.size() / 400);
        // Counts attempts as well as successes, so a library with few free shelf copies gives up
        // after fifty attempts per wanted arrival.
        for (size_t n = 0, attempts = 0; n < wanted && attempts < wanted * 50; ++attempts) {
            const int item = random.range(0, static_cast<int>(m_items.size()) - 1);
            ItemKey& copy = m_items[static_cast<size_t>(item)];
            // Only copies still plainly on the shelf are used. This keeps their new loan
            // consistent with their flag and state.
            if (walkItem(item) || copy.use != ItemUse::Shelf || qstrcmp(copy.state, "41") != 0 || copy.lendFlag != '0')
                continue;
            // Two of every three successes are lent (n = 0, 1, 3, 4, ...). Every third (n = 2, 5,
            // ...) is a deleted arrival.
            const bool lent = n % 3 != 2;
            const int reader = pickReader(random, false);
            if (reader < 0)
                break;
            // The arrival came one to twenty days ago. A lent copy was lent that same day.
            const int day = -random.range(1, 20);
            if (lent) {
                ReaderKey& borrower = m_readers[static_cast<size_t>(reader)];
                const QString rule = ruleFor(borrower, m_titles[static_cast<size_t>(copy.title)]);
                const int due = rule == QLatin1String("0000000004") ? day : day + loanDays(rule);
                copy.use = ItemUse::Lent;
                copy.lendFlag = '1';
                ++borrower.loans;
                // Marked as a reservation loan, so its lend_hist row carries preg_flag "1".
                m_loans.push_back({item, reader, day, due, 36060, rule, false, true});
            }
            // Both kinds get an arrival row. Only lent ones changed the copy.
            m_reservationArrivals.push_back({item, reader, lent ? '1' : '2', day});
            ++n;
        }
    }

    // One closed loan. historyOf makes them on demand, so they never need to be stored.
    struct HistoryEntry {
        int item;
        int lendDay;
        int returnDay;
        int overdueDays;  // overdue hours for an hour loan
        double fine;
        bool paid;
        bool archived;
        bool hours = false;   // a four-hour loan of a reference copy, returned the same day
        bool waived = false;  // a settled fine let off rather than paid
        bool unreturned = false;  // an archived loan whose return was never recorded
    };

    // A reader's closed loans, the same every time they are asked for.
    std::vector<HistoryEntry> historyOf(qsizetype reader) const
    {
        // Seeded by the reader's index, so planHistory and loadHistory get identical entries. The
        // debt summed in planning therefore matches the fine rows written later.
        DemoRandom random(mix(seed(), HistoryStream, static_cast<quint64>(reader)));
        std::vector<HistoryEntry> entries;
        // Zero to four closed loans per reader.
        const int count = random.range(0, 4);
        for (int n = 0; n < count; ++n) {
            HistoryEntry e;
            e.item = random.range(0, static_cast<int>(m_items.size()) - 1);
            // Lent 60 to 700 days ago under the 30-day rule.
            e.lendDay = -random.range(60, 700);
            const int due = e.lendDay + 30;
            // About 6% of loans were returned late, by 1 to 40 days.
            e.overdueDays = random.chance(0.06) ? random.range(1, 40) : 0;
            // Returned by yesterday at the latest.
            e.overdueDays = std::min(e.overdueDays, -1 - due);
            // An on-time loan comes back 3 to 29 days after lending, before its due day.
            e.returnDay = e.overdueDays > 0 ? due + e.overdueDays : e.lendDay + random.range(3, 29);
            // Ten fen per overdue day: 12 days give 1.2.
            e.fine = e.overdueDays * 0.1;
            e.paid = random.chance(0.6);
            // Loans older than 500 days go to lend_hist_bak instead of lend_hist.
            e.archived = e.lendDay < -500;
            // Drawn apart from the entry's own numbers, which older libraries
            // of the same seed share.
            const quint64 trait = mix(seed(), HistoryStream + 100, static_cast<quint64>(reader) * 8 + static_cast<quint64>(n));
            // About one overdue loan in eight becomes a same-day hour loan. Its lateness is
            // counted in hours (1 to 8), and its fine is 0.5 per hour, so 3 hours give 1.5.
            if (e.overdueDays > 0 && trait % 8 == 0) {
                e.hours = true;
                // trait / 8 % 8 uses other bits than the trait % 8 test above, so the two choices
                // do not move together.
                e.overdueDays = 1 + static_cast<int>(trait / 8 % 8);
                e.returnDay = e.lendDay;
                e.fine = e.overdueDays * 0.5;
            }
            // About one paid fine in five was let off. fineRow then books it with nothing
            // collected.
            e.waived = e.overdueDays > 0 && e.paid && trait / 64 % 5 == 0;
            // About one archived on-time loan in forty lacks a return time. Overdue loans are
            // never chosen, so no fine needs a return time that is missing.
            e.unreturned = e.archived && e.overdueDays == 0 && trait / 320 % 40 == 0;
            entries.push_back(e);
        }
        // Replaces the drawn entries outright. The draws above still ran, so the stream stays the
        // same for everyone.
        if (walkReader(reader)) {
            // The borrower brought everything back in time; the debtor owes
            // for one copy returned twelve days late.
            entries.clear();
            // Value-initialised, so the walk's entries are unpaid, not archived and not hour
            // loans.
            HistoryEntry e{};
            e.item = reader == walk::Debtor ? walk::CopyToLend : walk::CopyOnLoan;
            e.lendDay = reader == walk::Debtor ? -90 : -200;
            e.overdueDays = reader == walk::Debtor ? 12 : 0;
            // The debtor's loan: lent on day -90, due day -60, returned on day -48. That gives a
            // fine of 1.2, unpaid, which planHistory turns into his debt. The borrower's loan is
            // returned 20 days after lending.
            e.returnDay = e.overdueDays > 0 ? e.lendDay + 30 + e.overdueDays : e.lendDay + 20;
            e.fine = e.overdueDays * 0.1;
            entries.push_back(e);
        }
        return entries;
    }

    // Runs after planCirculation, so the extra draws below cannot shift the circulation plan.
    void planHistory()
    {
        // Adds up the unpaid fines. Paid and waived fines add nothing.
        for (size_t r = 0; r < m_readers.size(); ++r) {
            for (const HistoryEntry& e : historyOf(static_cast<qsizetype>(r))) {
                if (e.overdueDays > 0 && !e.paid)
                    m_readers[r].debt += e.fine;
            }
        }
        // Violation (2%) and credit (20%, 10 to 3000 points) are drawn for every reader in turn,
        // the walk's included, to keep the stream aligned.
        DemoRandom random(mix(seed(), ExtraStream, 0));
        for (size_t r = 0; r < m_readers.size(); ++r) {
            if (random.chance(0.02))
                m_readers[r].violation = true;
            if (random.chance(0.2))
                m_readers[r].credit = random.range(10, 3000);
            // Walk readers never carry a violation, but their drawn credit stays.
            if (walkReader(static_cast<qsizetype>(r)))
                m_readers[r].violation = false;
        }
    }

    // ---- loading -------------------------------------------------------------

    void loadTitles()
    {
        // Shared counter for the four streamed tables. It is reset before each one.
        qsizetype t = 0;
        // Each stream callback fills one row and returns true, or returns false once every title
        // has been written.
        m_loader.stream(QStringLiteral("marc"),
                        {"marc_rec_no", "marc_type", "doc_type_code", "lang_code", "country_code", "marc_use_flag", "cata_oper",
                         "cata_date", "create_oper", "create_date", "opac_flag", "catalog_level", "m_call_no", "m_title",
                         "m_author", "m_publisher", "m_pub_year", "m_isbn", "m_classno"},
                        [&](Row& row) {
                            // The end test comes before any work, so an empty collection writes no
                            // rows.
                            if (t == size().titles)
                                return false;
                            const DemoTitle m = titleMeta(t);
                            const TitleKey& key = m_titles[static_cast<size_t>(t)];
                            // Titles were created 100 to 700 days ago, cycling every 600 titles:
                            // title 0 was created 700 days ago, title 599 101 days ago, and title
                            // 600 again 700 days ago.
                            const QString created = m_context.date(-static_cast<int>(700 - t % 600));
                            // Every 97th title, counting from index 5, gets a different
                            // marc_use_flag from the rest.
                            row = {T(marcNumber(t)), T(m.chinese ? "C" : "U"), T(m.chinese ? "01" : "02"),
                                   T(m.chinese ? "CHI" : "ENG"), T(m.chinese ? "CN" : "US"), T(t % 97 == 5 ? "2" : "3"),
                                   T("0001"), T(created), T("0001"), T(created), T("1"), T("1"), T(key.callNo), T(m.title),
                                   T(m.author), T(m.publisher), T(m.year), T(m.isbn), T(m.classNo)};
                            ++t;
                            return true;
                        });

        // Writes each title's record as rows of three pieces, numbered from 1 within the title.
        t = 0;
        QStringList pieces;
        int piece = 0;
        // pieces and piece hold the title being split across callbacks. Since the initially empty
        // list counts as used up, the first call loads title 0.
        m_loader.stream(QStringLiteral("marc_data"), {"marc_rec_no", "data_serial", "marc01", "marc02", "marc03"}, [&](Row& row) {
            // Three pieces per row. A record split into seven pieces gives three rows, with
            // data_serial 1 to 3, and the last row holds piece 6 and two empty values.
            if (piece * 3 >= pieces.size()) {
                if (t == size().titles)
                    return false;
                // Each piece column holds 2000 bytes of the code page, or
                // 4000 characters in the Unicode form.
                pieces = m_context.options.unicodeMarc ? SplitByCharacters(marcRecord(t), 4000)
                                                       : SplitByCodePageBytes(marcRecord(t), 2000);
                piece = 0;
                ++t;
            }
            // t has already moved on, so t - 1 is the title these pieces belong to.
            // QStringList::value gives an empty string past the end of the list.
            row = {T(marcNumber(t - 1)), N(piece + 1), T(pieces.value(piece * 3)), T(pieces.value(piece * 3 + 1)),
                   T(pieces.value(piece * 3 + 2))};
            ++piece;
            return true;
        });

        // Writes each title's index terms, one row per term.
        t = 0;
        std::vector<std::pair<QString, QString>> terms;
        size_t term = 0;
        m_loader.stream(QStringLiteral("marc_idx"), {"marc_rec_no", "marc_idx_grp", "marc_idx_cont"}, [&](Row& row) {
            // A while loop rather than an if, so a title whose list has no terms is skipped
            // instead of writing an empty row.
            while (term == terms.size()) {
                if (t == size().titles)
                    return false;
                // Rebuilds the title's metadata instead of keeping all terms in memory.
                terms = indexTerms(titleMeta(t), m_titles[static_cast<size_t>(t)]);
                term = 0;
                ++t;
            }
            row = {T(marcNumber(t - 1)), T(terms[term].first), T(terms[term].second)};
            ++term;
            return true;
        });

        // Writes one call-number row per title.
        t = 0;
        m_loader.stream(QStringLiteral("call_no_lst"),
                        {"call_no", "marc_rec_no", "circ_type_code", "lend_grd", "cls_id", "year_circ_times", "total_circ_times",
                         "year_read_times", "total_read_times", "year_preg_times", "total_preg_times"},
                        [&](Row& row) {
                            if (t == size().titles)
                                return false;
                            const TitleKey& key = m_titles[static_cast<size_t>(t)];
                            // A use count from 0 to 39, drawn from its own stream and used to
                            // derive every counter. With 25: year circulations 25 % 9 = 7, total
                            // 25, year reads 1, total reads 8, year requests 1, total requests 5.
                            const int uses = static_cast<int>(mix(seed(), 77, static_cast<quint64>(t)) % 40);
                            row = {T(key.callNo), T(marcNumber(t)), T(QStringLiteral("0%1").arg(key.circType)),
                                   T(QString(QChar(key.grade))), T("1"), N(uses % 9), N(uses), N(uses % 4), N(uses / 3),
                                   N(uses % 3), N(uses / 5)};
                            ++t;
                            return true;
                        });
    }

    // Builds the title's full record text, which loadTitles splits into pieces. Chinese and
    // foreign titles get different field layouts.
    QString marcRecord(qsizetype t) const
    {
        const DemoTitle m = titleMeta(t);
        const TitleKey& key = m_titles[static_cast<size_t>(t)];
        MarcRecordBuilder record;
        record.addControlField(QStringLiteral("001"), marcNumber(t));
        // The 005 stamp and the 100 and 801 dates use today, so the record changes with the run
        // date even for the same seed.
        record.addControlField(QStringLiteral("005"), m_context.today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("093000.0"));
        // Chinese titles carry their ISBN and price in CNY, their language and country codes,
        // title and responsibility, imprint, physical description, subject, class number, author
        // and cataloguing source.
        if (m.chinese) {
            record.addDataField(QStringLiteral("010"), QStringLiteral("  "), {{u'a', m.isbn}, {u'd', QStringLiteral("CNY") + m.price}});
            record.addDataField(QStringLiteral("100"), QStringLiteral("  "),
                                {{u'a', m_context.today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("d") + m.year
                                            + QStringLiteral("    em y0chiy0121    ea")}});
            record.addDataField(QStringLiteral("101"), QStringLiteral("0 "), {{u'a', QStringLiteral("chi")}});
            record.addDataField(QStringLiteral("102"), QStringLiteral("  "), {{u'a', QStringLiteral("CN")}, {u'b', QStringLiteral("110000")}});
            record.addDataField(QStringLiteral("200"), QStringLiteral("1 "),
                                {{u'a', m.title}, {u'e', m.otherTitle}, {u'f', m.responsibility}});
            if (!m.edition.isEmpty())
                record.addDataField(QStringLiteral("205"), QStringLiteral("  "), {{u'a', m.edition}});
            record.addDataField(QStringLiteral("210"), QStringLiteral("  "), {{u'a', m.place}, {u'c', m.publisher}, {u'd', m.year}});
            record.addDataField(QStringLiteral("215"), QStringLiteral("  "),
                                {{u'a', QStringLiteral("%1页").arg(m.pages)}, {u'd', QStringLiteral("26cm")}});
            if (!m.series.isEmpty())
                record.addDataField(QStringLiteral("225"), QStringLiteral("2 "), {{u'a', m.series}});
            record.addDataField(QStringLiteral("606"), QStringLiteral("0 "), {{u'a', m.subject}, {u'x', QStringLiteral("研究")}});
            record.addDataField(QStringLiteral("690"), QStringLiteral("  "), {{u'a', m.classNo}, {u'v', QStringLiteral("5")}});
            record.addDataField(QStringLiteral("701"), QStringLiteral(" 0"), {{u'a', m.author}, {u'4', QStringLiteral("著")}});
            record.addDataField(QStringLiteral("801"), QStringLiteral(" 0"),
                                {{u'a', QStringLiteral("CN")}, {u'b', QStringLiteral("示范大学图书馆")},
                                 {u'c', m_context.today.toString(QStringLiteral("yyyyMMdd"))}});
            // Local field: $d is the call number before the first slash and $e what follows, so
            // "TP312/15" gives "TP312" and "15".
            record.addDataField(QStringLiteral("905"), QStringLiteral("  "),
                                {{u'a', QStringLiteral("SFDX")}, {u'd', key.callNo.section(u'/', 0, 0)},
                                 {u'e', key.callNo.section(u'/', 1)}});
        } else {
            // Foreign titles carry the ISBN with a USD price, class number, author, title,
            // imprint, pages and subject, and no local field.
            record.addDataField(QStringLiteral("020"), QStringLiteral("  "), {{u'a', m.isbn}, {u'c', QStringLiteral("USD") + m.price}});
            record.addDataField(QStringLiteral("050"), QStringLiteral(" 4"), {{u'a', m.classNo}});
            record.addDataField(QStringLiteral("100"), QStringLiteral("1 "), {{u'a', m.author}});
            record.addDataField(QStringLiteral("245"), QStringLiteral("10"), {{u'a', m.title}, {u'c', m.responsibility}});
            record.addDataField(QStringLiteral("260"), QStringLiteral("  "), {{u'a', m.place}, {u'b', m.publisher}, {u'c', m.year}});
            record.addDataField(QStringLiteral("300"), QStringLiteral("  "), {{u'a', QStringLiteral("%1 p.").arg(m.pages)}});
            record.addDataField(QStringLiteral("650"), QStringLiteral(" 0"), {{u'a', m.subject}});
        }
        return record.build();
    }

    // The index terms of a title as the cataloguing module makes them: upper
    // case, at most 60 bytes of the code page.
    std::vector<std::pair<QString, QString>> indexTerms(const DemoTitle& m, const TitleKey& key) const
    {
        // Uppercases, collapses white space, then drops characters from the end until the text
        // fits in 60 bytes of the code page. Multi-byte characters can therefore leave a term
        // several bytes short of 60.
        auto term = [](const QString& value) {
            QString upper = value.toUpper().simplified();
            // Measured in code-page bytes rather than characters, so a long Chinese title is cut
            // at about half as many characters as an English one.
            while (text::CodePageLength(upper) > 60)
                upper.chop(1);
            return upper;
        };
        // Group "02" gets the title as well as "01", and any other title is added to it below. The
        // ISBN goes into "05" twice: whole, and without its first four characters.
        std::vector<std::pair<QString, QString>> terms = {
            {QStringLiteral("01"), term(m.title)},
            {QStringLiteral("02"), term(m.title)},
            {QStringLiteral("03"), term(m.author)},
            {QStringLiteral("04"), term(m.subject)},
            {QStringLiteral("05"), m.isbn},
            {QStringLiteral("05"), m.isbn.mid(4)},
            {QStringLiteral("06"), term(m.classNo)},
            {QStringLiteral("09"), term(m.publisher)},
        };
        if (!m.otherTitle.isEmpty())
            terms.push_back({QStringLiteral("02"), term(m.otherTitle)});
        if (!m.series.isEmpty())
            terms.push_back({QStringLiteral("07"), term(m.series)});
        // The key parameter is not used in building the terms.
        Q_UNUSED(key);
        return terms;
    }

    // One column list for both the streamed and the batched indi_acct writes, so their values must
    // keep this order.
    QStringList registerColumns() const
    {
        return {"prop_no", "bar_code", "call_no", "marc_rec_no", "dis_location", "cur_loca", "year", "vol_peri", "book_stat_code",
                "price", "carrier_code", "attachment", "shelf_no", "in_date", "rec_flag_upt_date", "resp_wkr", "remark"};
    }

    // Writes the register row of every circulating copy, then the register-only copies, then the
    // item rows. Both rows of a circulating copy are built from the same ItemKey, so they agree.
    void loadItems()
    {
        // Builds either the register row or the item row of copy i, from the same title, location
        // and state, so the two tables agree.
        auto itemRow = [&](qsizetype i, bool register_) {
            const ItemKey& item = m_items[static_cast<size_t>(i)];
            const DemoTitle m = titleMeta(item.title);
            const TitleKey& key = m_titles[static_cast<size_t>(item.title)];
            const QString home = locationCode(item.location);
            const QString current = item.curLocation >= 0 ? locationCode(item.curLocation) : home;
            // Accessioned 30 to 2029 days ago, stepping seven days per copy and wrapping every
            // 2000: copy 3 came in 51 days ago.
            const QString inDate = m_context.date(-static_cast<int>(30 + (i * 7) % 2000));
            const QString state = QString::fromLatin1(item.state);
            // The register row's column order follows registerColumns. Every 53rd copy that is not
            // part of the walk lists an attachment, and the shelf number cycles 1 to 400 within
            // the home location.
            if (register_) {
                return Row{T(propNumber(i)), T(barcode(i)), T(key.callNo), T(marcNumber(item.title)), T(home), T(current),
                           T(m.year), Null, T(state), T(m.price), T("01"), i % 53 == 0 && !walkItem(i) ? T(u"光盘1张") : Null,
                           T(QStringLiteral("%1-%2").arg(home).arg(i % 400 + 1)), T(inDate), T(inDate), T("0001"), Null};
            }
            // Use count 0 to 29 from its own stream. A copy with no use gets null first and last
            // use dates.
            const int uses = static_cast<int>(mix(seed(), 78, static_cast<quint64>(i)) % 30);
            return Row{T(propNumber(i)), T(marcNumber(item.title)), T(key.callNo), T(home), T(current), T(barcode(i)), T(state),
                       T(QString(QChar(item.lendFlag))), i % 53 == 0 && !walkItem(i) ? T(u"光盘1张") : Null, T(m.price), T(inDate), T(m.year),
                       Null, T("01"), T(inDate), T("0001"), N(uses % 7), N(uses),
                       uses ? T(m_context.date(-static_cast<int>(700 - i % 600))) : Null,
                       uses ? T(m_context.date(-static_cast<int>(i % 90))) : Null};
        };
        qsizetype i = 0;
        // Register rows of circulating copies come first, so the register-only rows that follow
        // continue the numbering.
        m_loader.stream(QStringLiteral("indi_acct"), registerColumns(),
                        [&](Row& row) {
                            if (i == static_cast<qsizetype>(m_items.size()))
                                return false;
                            row = itemRow(i++, true);
                            return true;
                        });
        // Register-only copies have no item row. Their current location is always their home.
        std::vector<Row> registerOnly;
        for (size_t k = 0; k < m_register.size(); ++k) {
            const RegisterCopy& copy = m_register[k];
            const DemoTitle m = titleMeta(copy.title);
            const QString home = locationCode(copy.location);
            // Numbered after all circulating copies, so property numbers and barcodes never
            // collide.
            const qsizetype number = registerIndex(k);
            const QString inDate = m_context.date(-static_cast<int>(30 + (number * 7) % 2000));
            registerOnly.push_back({T(propNumber(number)), T(barcode(number)), T(m_titles[static_cast<size_t>(copy.title)].callNo),
                                    T(marcNumber(copy.title)), T(home), T(home), T(m.year), Null, T(copy.state), T(m.price), T("01"),
                                    Null, T(QStringLiteral("%1-%2").arg(home).arg(number % 400 + 1)), T(inDate),
                                    T(m_context.date(-static_cast<int>(number % 300))), T("0001"), Null});
        }
        // Appended after the streamed rows of the same table.
        m_loader.rows(QStringLiteral("indi_acct"), registerColumns(), registerOnly);
        i = 0;
        // Item rows are written after all the register rows, in the same copy order.
        m_loader.stream(QStringLiteral("item"),
                        {"prop_no", "marc_rec_no", "call_no", "location", "cur_loca", "bar_code", "book_stat_code",
                         "book_lend_flag", "attachment", "price", "in_date", "year", "vol_peri", "carrier_code",
                         "rec_flag_upt_date", "resp_wkr", "year_circ_times", "total_circ_times", "fst_use_date", "last_use_date"},
                        [&](Row& row) {
                            if (i == static_cast<qsizetype>(m_items.size()))
                                return false;
                            row = itemRow(i++, false);
                            return true;
                        });
    }

    // Writes readers, their cards and card losses. The prepaid balance is recorded here, and the
    // loss events are added to the log.
    void loadReaders()
    {
        static const QStringList departments = {u"计算机学院"_s, u"文学院"_s, u"物理学院"_s, u"经济管理学院"_s, u"外国语学院"_s, u"图书馆"_s};
        static const QStringList grades = {u"2023级"_s, u"2024级"_s, u"2025级"_s, u"2026级"_s};
        static const QStringList occupations = {u"学生"_s, u"教师"_s, u"工程师"_s, u"职员"_s};
        static const QStringList duties = {u"教授"_s, u"副教授"_s, u"讲师"_s, u"助教"_s};
        qsizetype r = 0;
        // Each reader's personal details come from a stream of their own, so they do not depend on
        // the order of other steps.
        m_loader.stream(
            QStringLiteral("reader"),
            {"cert_id", "name", "sex", "id_card", "birthday", "redr_type_code", "lend_grd", "education", "occupation", "duty",
             "position", "dept", "code01", "r_dep_id", "address", "postcode", "tele", "mobile", "email", "code02", "code03",
             "code04", "code05", "code06", "password", "remark", "redr_reg_day", "redr_del_day", "redr_flag", "deposit",
             "obligate", "volt_flag", "debt_flag", "total_lend_qty", "year_lend_qty", "credit_num", "credit_total_num"},
            [&](Row& row) {
                if (r == size().readers)
                    return false;
                const ReaderKey& key = m_readers[static_cast<size_t>(r)];
                DemoRandom random(mix(seed(), ReaderStream + 100, static_cast<quint64>(r)));
                // Types '3' and '5' are treated as staff: older birthdays, a duty, staff markers
                // and a graduate education value.
                const bool teacher = key.type == '3' || key.type == '5';
                const QDate birthday = m_context.today.addYears(-(teacher ? random.range(28, 60) : random.range(18, 28)))
                                           .addDays(-random.range(0, 364));
                const int department = random.range(0, static_cast<int>(departments.size()) - 1);
                const bool cancelled = key.card == CardState::Cancelled;
                const int registered = -random.range(30, 1400);
                // Type '4' readers always prepay 50. Others prepay 5 to 100 in steps of five one
                // time in ten, and nothing otherwise.
                const double prepaid = key.type == '4' ? 50 : random.chance(0.1) ? random.range(1, 20) * 5 : 0;
                // The account's movements are written later, from the balance kept here.
                m_readers[static_cast<size_t>(r)].prepaid = prepaid;
                // Cancelled readers get a deletion day 1 to 20 days ago and redr_flag "0". Only
                // active type '4' readers show a deposit of 100. Debt is rounded to cents, so
                // 1.2000000000000002 is written as 1.2.
                row = {T(readerId(r)), T(PersonName(random)), T(random.chance(0.5) ? "M" : "F"), T(IdentityCardNumber(random, birthday)),
                       T(birthday.toString(QStringLiteral("yyyy-MM-dd"))), T(QStringLiteral("0%1").arg(key.type)),
                       T(key.type == '3' ? "3" : key.type == '2' ? "2" : "1"), T(teacher ? u"研究生" : u"本科"),
                       T(occupations.at(teacher ? 1 : 0)), teacher ? T(random.pick(duties)) : Null, Null, T(departments.at(department)),
                       teacher ? T(u"教职工") : T(random.pick(grades)), T(QStringLiteral("0%1").arg(department + 1)),
                       T(QStringLiteral("示范大学%1号楼%2室").arg(random.range(1, 30)).arg(random.range(101, 620))), T("100084"),
                       T(QStringLiteral("010-6278%1").arg(random.range(1000, 9999))),
                       T(QStringLiteral("13%1").arg(random.range(100000000, 999999999))),
                       T(QStringLiteral("r%1@example.edu.cn").arg(readerId(r))),
                       r % 41 == 7 ? T(QStringLiteral("U%1-").arg(readerId(r))) : Null, Null, Null, Null,
                       T(QStringLiteral("X%1").arg(r + 1, 7, 10, QLatin1Char('0'))), Null, Null, T(m_context.date(registered)),
                       cancelled ? T(m_context.date(-random.range(1, 20))) : Null, T(cancelled ? "0" : "1"),
                       N(key.type == '4' && !cancelled ? 100 : 0), N(prepaid), T(key.violation ? "1" : "0"),
                       N(qRound(key.debt * 100) / 100.0), N(random.range(0, 300)), N(key.loans + random.range(0, 20)), N(key.credit),
                       N(key.credit + random.range(0, 500))};
                ++r;
                return true;
            });

        // Cards: one per reader, two where a lost card was replaced.
        r = 0;
        // 0 for a reader's first card row, 1 for the replacement. It stays 1 for exactly one extra
        // call before the reader index moves on.
        int generation = 0;
        // Writes one card row per reader and a second one for each replaced card, in reader order.
        m_loader.stream(QStringLiteral("reader_cert"),
                        {"redr_cert_id", "cert_id", "cert_flag", "bgn_date", "end_date", "oper_date", "charge", "resp_wkr"},
                        [&](Row& row) {
                            if (r == size().readers)
                                return false;
                            const ReaderKey& key = m_readers[static_cast<size_t>(r)];
                            // The replacement card was issued within the last 30 days. The first
                            // card was issued 300 to 329 days ago.
                            const bool second = generation == 1;
                            // random30 makes the issue day repeatable, so the loss rows and logs
                            // below can use the same per-reader offset.
                            const int issued = second ? -random30(r) : -random30(r) - 300;
                            const char* flag = "1";
                            // Cards run 1460 days from issue. Issued on day -310, a card ends on
                            // day 1150.
                            int endDay = issued + 1460;
                            switch (key.card) {
                            case CardState::Cancelled: flag = "0"; break;
                            case CardState::Lost: flag = "2"; break;
                            case CardState::LostReplaced: flag = second ? "1" : "2"; break;
                            case CardState::Suspended: flag = "3"; break;
                            // An expired card ended one to thirty days ago.
                            case CardState::Expired: endDay = -random30(r) - 1; break;
                            case CardState::Valid: break;
                            }
                            // Every card but an expired one ends at least 30 days ahead. A
                            // replacement is charged 10 and a first card 5.
                            row = {T(cardBarcode(r, generation)), T(readerId(r)), T(flag), T(m_context.date(issued)),
                                   T(m_context.date(std::max(endDay, key.card == CardState::Expired ? endDay : 30))),
                                   T(m_context.date(issued)), N(second ? 10 : 5), T("0001")};
                            // A replaced card's reader stays on the same index for one more call,
                            // which writes the new card.
                            if (key.card == CardState::LostReplaced && generation == 0) {
                                generation = 1;
                            } else {
                                generation = 0;
                                ++r;
                            }
                            return true;
                        });

        // One loss row per lost or replaced card, always on the first card (generation 0).
        std::vector<Row> losses;
        for (size_t i = 0; i < m_readers.size(); ++i) {
            const CardState card = m_readers[i].card;
            if (card != CardState::Lost && card != CardState::LostReplaced)
                continue;
            // Lost five days earlier than the card's random30 offset, 5 to 34 days ago. A replaced
            // card's loss is resolved two days ago, the day of the replacement fee.
            const QString lost = m_context.dateTime(-random30(static_cast<qsizetype>(i)) - 5, 36000);
            losses.push_back({T(cardBarcode(static_cast<qsizetype>(i), 0)), T(lost),
                              card == CardState::LostReplaced ? T(m_context.dateTime(-2, 40000)) : Null,
                              T(card == CardState::LostReplaced ? "0" : "1"), T("0001"), T(u"读者来电挂失")});
            // Logs the loss with the same day offset as its loss row.
            m_logs.push_back(logRow(-random30(static_cast<qsizetype>(i)) - 5, 36000, "49001", 0, QString(), QString(),
                                    readerId(static_cast<qsizetype>(i)), QString(), cardBarcode(static_cast<qsizetype>(i), 0)));
        }
        // Unresolved losses are flagged "1", resolved ones "0".
        m_loader.rows(QStringLiteral("cert_loss"), {"redr_cert_id", "lose_date", "solv_date", "cert_lose_flag", "resp_wkr", "remark"},
                      losses);
    }

    // A repeatable offset of 0 to 29 days per reader from its own stream. Cards, losses and logs
    // reuse it.
    int random30(qsizetype reader) const { return static_cast<int>(mix(seed(), 79, static_cast<quint64>(reader)) % 30); }

    // Writes current loans, requests, arrivals and reservations. Logs of requests and arrivals are
    // collected locally and appended to m_logs at the end.
    void loadCirculation()
    {
        const QString worker = QStringLiteral("0001");
        std::vector<Row> loans;
        std::vector<Row> openHistory;
        // Every planned loan gets a lend_lst row and an open lend_hist row with no return.
        for (const Loan& loan : m_loans) {
            const ItemKey& item = m_items[static_cast<size_t>(loan.item)];
            // A rule 0000000004 loan is due four hours after its lend time on its due day. Other
            // loans are due on a date only.
            const bool hours = loan.rule == QLatin1String("0000000004");
            const QString lent = m_context.dateTime(loan.lendDay, loan.seconds);
            const QString due = hours ? m_context.dateTime(loan.dueDay, loan.seconds + 4 * 3600) : m_context.date(loan.dueDay);
            loans.push_back({T(readerId(loan.reader)), T(propNumber(loan.item)), T(lent), T(due), Null, N(0), Null, N(0), T(worker),
                             Null, T(loan.rule), T(locationCode(item.location)), T("0")});
            // The open history row marks consignments in rele_flag and reservation loans in
            // preg_flag.
            openHistory.push_back(historyRow(loan.reader, loan.item, lent, QString(), 0, loan.rule, item.location,
                                             loan.consignment ? "1" : "0", loan.reservation ? "1" : "0"));
            // The desks' loans of the last three months in the operation log.
            if (loan.lendDay >= -90 && !loan.consignment) {
                // Consigned loans are left out. Each logged loan's desk comes from traffic keyed
                // by the item, so the same copy is always logged at the same desk.
                m_logs.push_back(logRow(loan.lendDay, loan.seconds, "41001", item.location, marcNumber(item.title),
                                        propNumber(loan.item), readerId(loan.reader), QString::fromUtf16(location(item.location).name),
                                        due, traffic(static_cast<quint64>(loan.item))));
            }
        }
        // Written in batch after all loans are collected.
        m_loader.rows(QStringLiteral("lend_lst"),
                      {"cert_id", "prop_no", "lend_date", "norm_ret_date", "renew_date", "renew_times", "asback_date", "asback_times",
                       "resp_wkr", "attachment", "rule_no_f", "location_f", "pda_flag"},
                      loans);
        // Appended to lend_hist alongside the closed loans written later by loadHistory.
        m_loader.rows(QStringLiteral("lend_hist"), historyColumns(), openHistory);

        std::vector<Row> requests;
        std::vector<Row> logs;
        // Requests of every kind, open, allocated and ended, go into one table with their keys.
        for (const Request& q : m_requests) {
            // End of the keep period: a request taken on day -25 and kept 15 days ended on day
            // -10.
            const int endDay = q.day + q.keepDays;
            requests.push_back({T(readerId(q.reader)), T(m_titles[static_cast<size_t>(q.title)].callNo), T(locationCode(q.holding)),
                                N(q.queue), T(m_context.dateTime(q.day, 34200 + static_cast<int>(q.key % 20000))), N(q.keepDays),
                                T(m_context.date(endDay)), T(locationCode(q.pickup)), T(worker), T(QString(QChar(q.flag))), N(q.key),
                                q.key % 17 == 0 ? T(u"东校区学生宿舍收发室") : Null});
            // Every request is also logged on its request day, at the pick-up location, with the
            // holding location's name and the call number.
            logs.push_back(logRow(q.day, 34200, "44001", q.pickup, marcNumber(q.title), QString(), readerId(q.reader),
                                  QString::fromUtf16(location(q.holding).name), m_titles[static_cast<size_t>(q.title)].callNo));
        }
        // Every 17th key gets a delivery address instead of a desk pick-up.
        m_loader.rows(QStringLiteral("relegate_lst"),
                      {"cert_id", "call_no", "location", "relegate_no", "relegate_date", "relegate_keep_days", "relegate_end_date",
                       "relegate_location", "wkr_no", "relegate_flag", "rele_key_no", "rele_send_addr"},
                      requests);

        // One arrival row per allocated request, from its linked Arrival.
        std::vector<Row> arrivals;
        std::vector<Row> closedHistory;
        // Each arrival reads its request through the stored index for the title, pick-up desk,
        // request time and key.
        for (const Arrival& a : m_arrivals) {
            const Request& q = m_requests[static_cast<size_t>(a.request)];
            const ItemKey& item = m_items[static_cast<size_t>(a.item)];
            const QString callNo = m_titles[static_cast<size_t>(q.title)].callNo;
            const QString pickup = locationCode(q.pickup);
            // The flags are ordered characters, so these comparisons read the stage: '2' or later
            // received, '3' or later lent, '4' or later returned.
            const bool received = a.flag != '1';
            const bool lent = a.flag >= '3';
            const bool returned = a.flag >= '4';
            arrivals.push_back({T(readerId(a.reader)), T(propNumber(a.item)), T(callNo), T(m_context.dateTime(a.allocatedDay, 39600)),
                                T(m_context.date(a.allocatedDay)), T(m_context.date(a.allocatedDay + a.keepDays)), N(a.keepDays),
                                lent ? T(m_context.date(a.lendDay)) : Null, returned ? T(m_context.date(a.returnDay)) : Null,
                                T(pickup), T(locationCode(item.location)), returned ? T(pickup) : Null, T(QString(QChar(a.flag))),
                                T(worker), T(m_context.dateTime(q.day, 34200)), N(q.key), Null});
            const QString marc = marcNumber(q.title);
            const QString holdingName = QString::fromUtf16(location(item.location).name);
            // Allocation is logged at the holding location on the allocation day.
            logs.push_back(logRow(a.allocatedDay, 39600, "44002", item.location, marc, propNumber(a.item), readerId(a.reader),
                                  holdingName, callNo));
            // Received the day after, or the same day for a copy allocated today.
            if (received)
                logs.push_back(logRow(std::min(a.allocatedDay + 1, 0), 39600, "44003", q.pickup, marc, propNumber(a.item), readerId(a.reader),
                                      holdingName, callNo));
            // Stage '5' alone was checked in back home: its return is logged two days after the
            // return day, followed one second later by the transfer home from the pick-up desk.
            if (a.flag == '5') {
                logs.push_back(logRow(a.returnDay + 2, 39600, "44004", item.location, marc, propNumber(a.item), readerId(a.reader),
                                      holdingName, callNo));
                logs.push_back(logRow(a.returnDay + 2, 39601, "41006", item.location, marc, propNumber(a.item), QString(), pickup,
                                      locationCode(item.location)));
            }
            // Returned consignments add a closed history row with consignment flag "1". Collected
            // but unreturned ones already have an open row from their loan.
            if (returned)
                closedHistory.push_back(historyRow(a.reader, a.item, m_context.dateTime(a.lendDay, 40000),
                                                   m_context.dateTime(a.returnDay, 50000), 0,
                                                   ruleFor(m_readers[static_cast<size_t>(a.reader)], m_titles[static_cast<size_t>(q.title)]),
                                                   item.location, "1"));
        }
        // Written after all arrivals, so the logs of every arrival have been collected.
        m_loader.rows(QStringLiteral("relegate_arri_lst"),
                      {"cert_id", "prop_no", "call_no", "relegate_arri_date", "relegate_noti_date", "relegate_keep_end_date",
                       "relegate_keep_days", "relegate_lend_date", "relegate_ret_date", "relegate_location", "relegate_find_location",
                       "relegate_ret_location", "relegate_end_flag", "resp_wkr", "relegate_date", "rele_key_no", "rele_send_addr"},
                      arrivals);
        // Closed consignment rows, in a second batch into lend_hist.
        m_loader.rows(QStringLiteral("lend_hist"), historyColumns(), closedHistory);

        // Reservations held for a reader, and others still waiting or cancelled.
        std::vector<Row> reservations;
        // Rows for holds, reservation arrivals and extra reservations are collected together and
        // written at the end.
        std::vector<Row> reservationArrivals;
        // A hold's request was made nine days ago. Its arrival came two days ago, and notice was
        // sent 60 seconds later.
        for (size_t k = 0; k < m_holds.size(); ++k) {
            const auto& [itemIndex, reader] = m_holds[k];
            const ItemKey& item = m_items[static_cast<size_t>(itemIndex)];
            const QString callNo = m_titles[static_cast<size_t>(item.title)].callNo;
            // Every third copy goes on to another desk and is still on its
            // way; every fourth has been kept past its last day.
            const bool travels = k % 3 == 1;
            // The keep end is usually five days ahead, but one hold in four (k = 2, 6, 10, ...)
            // ended yesterday.
            const int keepEnd = k % 4 == 2 ? -1 : 5;
            // A travelling copy is picked up at the first other consignment desk, and its
            // take_flag is "1".
            const QString pickup = travels ? otherDesk(item.location) : locationCode(item.location);
            // Every hold's reservation is open ("1") until day 21.
            reservations.push_back({T(readerId(reader)), T(callNo), T(locationCode(item.location)), T(m_context.dateTime(-9, 36000)),
                                    T(m_context.date(21)), N(7), T("YY001"), N(0), T(pickup), Null, T("1")});
            // The arrival's take_location matches its reservation's, so a travelling copy shows
            // the other desk in both rows.
            reservationArrivals.push_back({T(readerId(reader)), T(propNumber(itemIndex)), T(callNo), T(m_context.dateTime(-2, 36000)),
                                           T(m_context.dateTime(-2, 36060)), T(m_context.date(keepEnd)), N(7), T(worker), T(pickup),
                                           Null, T(travels ? "1" : "0"), T("0")});
        }
        // Copies lent to the reader they were kept for, and arrivals deleted.
        for (const ReservationArrival& a : m_reservationArrivals) {
            // These copies are picked up at home. The reservation was made six days before the
            // arrival and runs 24 days after it.
            const ItemKey& item = m_items[static_cast<size_t>(a.item)];
            const QString callNo = m_titles[static_cast<size_t>(item.title)].callNo;
            const QString home = locationCode(item.location);
            // The reservation row repeats the copy's home as both location and pick-up place.
            reservations.push_back({T(readerId(a.reader)), T(callNo), T(home), T(m_context.dateTime(a.day - 6, 36000)),
                                    T(m_context.date(a.day + 24)), N(7), T("YY001"), N(0), T(home), Null, T("1")});
            // deal_flag repeats the planned deal: '1' for a copy lent to its reader, '2' for a
            // deleted arrival.
            reservationArrivals.push_back({T(readerId(a.reader)), T(propNumber(a.item)), T(callNo), T(m_context.dateTime(a.day, 32400)),
                                           T(m_context.dateTime(a.day, 32460)), T(m_context.date(a.day + 7)), N(7), T(worker),
                                           T(home), Null, T("0"), T(QString(QChar(a.deal)))});
        }
        // Its own stream, so these extra reservations do not move any earlier draw.
        DemoRandom random(mix(seed(), ExtraStream, 1));
        // Extra reservations without copies: at least five attempts, or a quarter of openRequests.
        for (int n = 0; n < std::max(5, size().openRequests / 4); ++n) {
            const int reader = pickReader(random, false);
            const int title = random.range(0, size().titles - 1);
            if (reader < 0 || walkTitle(title))
                continue;
            // 70% still waiting ('0'); the rest split evenly between '2' and '3'. A waiting one
            // usually ends 1 to 30 days ahead, and 20% have run out.
            const char flag = random.chance(0.7) ? '0' : random.chance(0.5) ? '2' : '3';
            // The waiting ones get queue positions 1 to 4 in turn. Pick-up desks cycle through the
            // first four consignment desks.
            reservations.push_back({T(readerId(reader)), T(m_titles[static_cast<size_t>(title)].callNo), T("A01"),
                                    T(m_context.dateTime(-random.range(1, 30), 40000)),
                                    T(m_context.date(flag == '0' && random.chance(0.8) ? random.range(1, 30) : -random.range(1, 30))), N(7),
                                    T("YY001"), N(flag == '0' ? n % 4 + 1 : 0), T(locationCode(m_desks[static_cast<size_t>(n % 4)])), Null,
                                    T(QString(QChar(flag)))});
        }
        // Hold, reservation-arrival and extra reservation rows go into one table in that order.
        m_loader.rows(QStringLiteral("preg_lst"),
                      {"cert_id", "call_no", "location", "preg_date", "preg_end_date", "preg_keep_days", "preg_notice_no", "preg_no",
                       "take_location", "preg_send_addr", "preg_flag"},
                      reservations);
        // Written in the same order as the reservations.
        m_loader.rows(QStringLiteral("preg_arri_lst"),
                      {"cert_id", "prop_no", "call_no_f", "preg_arri_date", "noti_send_date", "keep_end_date", "preg_keep_days",
                       "resp_wkr", "take_location", "preg_send_addr", "take_flag", "pregarri_deal_flag"},
                      reservationArrivals);

        // The main window's visits, in the days the demo has been running.
        for (int day = -30; day <= 0; ++day) {
            // Each day from 30 days ago to today gets a morning and an evening entry.
            logs.push_back(logRow(day, 28800, "60042", 0, QString(), QString(), QString(), QStringLiteral("借阅转办"), QString()));
            logs.push_back(logRow(day, 64800, "60043", 0, QString(), QString(), QString(), QStringLiteral("借阅转办"), QString()));
        }
        // Moves the collected request, arrival and visit logs into the shared log after the loss
        // logs.
        m_logs.insert(m_logs.end(), std::make_move_iterator(logs.begin()), std::make_move_iterator(logs.end()));
    }

    // Shared by every lend_hist and lend_hist_bak write, so historyRow must produce values in
    // exactly this order.
    QStringList historyColumns() const
    {
        return {"cert_id_f", "prop_no_f", "marc_rec_no_f", "lend_date", "ret_date", "excd_days", "renew_date", "renew_times",
                "asback_date", "asback_times", "resp_wkr", "ret_wkr", "code1", "code2", "cls_id", "attachment", "preg_flag",
                "rele_flag", "copy_flag", "rule_no_f", "pda_flag"};
    }

    // A missing return string nulls the return date, the return worker and the return location,
    // which is how open loans are written.
    Row historyRow(int reader, int item, const QString& lent, const QString& returned, int overdueDays, const QString& rule,
                   int lendLocation, const char* consignment, const char* reservation = "0") const
    {
        // The title comes from the copy, so lending location and title stay consistent with the
        // item row. Readers with index % 29 == 3 get pda_flag "1".
        return {T(readerId(reader)), T(propNumber(item)), T(marcNumber(m_items[static_cast<size_t>(item)].title)), T(lent),
                returned.isEmpty() ? Null : T(returned), N(overdueDays), Null, N(0), Null, N(0), T("0001"),
                returned.isEmpty() ? Null : T("0001"), T(locationCode(lendLocation)),
                returned.isEmpty() ? Null : T(locationCode(lendLocation)), T("1"), Null, T(reservation), T(consignment), T("0"), T(rule),
                T(reader % 29 == 3 ? "1" : "0")};
    }

    // Who wrote a log row: a worker at a desk's computer.
    struct Operator {
        // Empty for a default-constructed Operator. logRow treats that as "use the main desk".
        QString worker;
        QString computer;
        QString locationName;
    };

    // The desks' workers at their computers: the main desk's machine is the
    // one the demo runs on, the others are named after their desks.
    Operator deskOperator(size_t desk) const
    {
        // Desk numbers wrap, so any number names a desk. Desk 0 is the first consignment desk.
        const int index = m_desks[desk % m_desks.size()];
        const QString code = locationCode(index);
        const QString named = QStringLiteral("DESK-") + code;
        // Only other desks can use a "DESK-<code>" machine, and only when the context lists it.
        // Desk 0 and unlisted desks fall back to the first workstation.
        const QString computer = m_context.workstations.contains(named) && desk % m_desks.size() != 0 ? named
                                                                                                      : m_context.workstations.value(0);
        // Locations "B01" and "C01" have their own workers, and every other desk is worked by
        // "0001".
        const QString worker = code == QLatin1String("B01") ? QStringLiteral("0002")
                               : code == QLatin1String("C01") ? QStringLiteral("0003")
                                                               : QStringLiteral("0001");
        return {worker, computer, QString::fromUtf16(location(index).name)};
    }

    // A desk other than the given location, for a copy that travels.
    QString otherDesk(int locationIndex) const
    {
        // Returns the first consignment desk that differs from the given location. With a single
        // desk, the copy's own location is returned.
        for (int desk : m_desks) {
            if (desk != locationIndex)
                return locationCode(desk);
        }
        return locationCode(locationIndex);
    }

    // The desk a piece of routine work happened at, spread over all of them.
    Operator traffic(quint64 key) const { return deskOperator(static_cast<size_t>(mix(seed(), LogStream, key) % m_desks.size())); }

    // Builds one log_detl row in the order of logColumns. Empty strings become nulls, and a
    // default operator means the main desk.
    Row logRow(int day, int seconds, const char* type, int locationIndex, const QString& marc, const QString& prop,
               const QString& reader, const QString& data1, const QString& data2, const Operator& by = {},
               const QString& data3 = {}) const
    {
        // The location argument does not reach the row. The desk comes from the operator.
        Q_UNUSED(locationIndex);
        const Operator who = by.worker.isEmpty() ? deskOperator(0) : by;
        // Seconds after midnight become a clock time: 36000 is written as "10:00:00" and 54000 as
        // "15:00:00".
        return {T(m_context.date(day)), T(QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss"))), T(type), T(who.worker),
                T(who.computer), T(who.locationName), marc.isEmpty() ? Null : T(marc), prop.isEmpty() ? Null : T(prop),
                reader.isEmpty() ? Null : T(reader), data1.isEmpty() ? Null : T(data1), data2.isEmpty() ? Null : T(data2),
                data3.isEmpty() ? Null : T(data3)};
    }

    // Streams the current closed loans and collects archived loans and fines on the side. The side
    // tables can be written only after the stream ends, since the callback fills them.
    void loadHistory()
    {
        // Closed loans, with the fines of those returned late; settled fines
        // carry their bill and the money movements that settled them.
        qsizetype r = 0;
        // The current reader's entries and the next one to write. They persist across callbacks so
        // that one reader can fill several rows.
        std::vector<HistoryEntry> entries;
        size_t e = 0;
        std::vector<Row> fines;
        std::vector<Row> archived;
        // Each callback returns one current history row. It walks on through readers without
        // entries and through archived entries until it finds one, or it ends.
        m_loader.stream(QStringLiteral("lend_hist"), historyColumns(), [&](Row& row) {
            // Archived entries are written aside and never returned, so this loop continues past
            // them.
            while (true) {
                // Loads the next reader's entries once the current reader's are used up. Readers
                // with no entries are skipped at once.
                while (e == entries.size()) {
                    if (r == size().readers)
                        return false;
                    entries = historyOf(r++);
                    e = 0;
                }
                const HistoryEntry& h = entries[e++];
                const ItemKey& item = m_items[static_cast<size_t>(h.item)];
                // r was incremented when the entries were loaded, so the reader being written is r
                // - 1.
                const int reader = static_cast<int>(r - 1);
                // A four-hour loan is lent at nine and due at one.
                const QString rule = h.hours ? QStringLiteral("0000000004") : QStringLiteral("0000000001");
                // Hour loans were lent at nine; day loans at ten.
                const QString lent = h.hours ? m_context.dateTime(h.lendDay, 32400) : m_context.dateTime(h.lendDay, 36000);
                // An hour loan returns on its lend day, four hours plus its late hours after nine:
                // three hours late means 16:00. An unreturned archived loan has no return time.
                const QString returned = h.unreturned ? QString()
                                         : h.hours    ? m_context.dateTime(h.lendDay, 32400 + (4 + h.overdueDays) * 3600)
                                                      : m_context.dateTime(h.returnDay, 50400);
                const QString holding = QString::fromUtf16(location(item.location).name);
                // Every late loan gets a fine row, archived or not. fineRow may also add payments,
                // spend points and log the payment.
                if (h.overdueDays > 0)
                    fines.push_back(fineRow(reader, h, e, lent, returned));
                // Only returns from the last 90 days that are not archived are logged, with the
                // days late in data2.
                if (!h.archived && h.returnDay >= -90) {
                    m_logs.push_back(logRow(h.returnDay, h.hours ? 32400 + (4 + h.overdueDays) * 3600 : 50400, "41002", item.location,
                                            marcNumber(item.title), propNumber(h.item), readerId(reader), holding,
                                            QString::number(h.overdueDays), traffic(static_cast<quint64>(h.item))));
                }
                // Closed loans are never marked as consignments here.
                row = historyRow(reader, h.item, lent, returned, h.overdueDays, rule, item.location, "0");
                // Archived rows go to lend_hist_bak. They share the column list, so the same row
                // works for both tables.
                if (h.archived) {
                    archived.push_back(row);
                    continue;
                }
                return true;
            }
        });
        // Written only now that the stream has visited every reader.
        m_loader.rows(QStringLiteral("lend_hist_bak"), historyColumns(), archived);
        // Fines are collected by fineRow during the stream and written after it.
        m_loader.rows(QStringLiteral("exceed_fine_lst"),
                      {"prop_no", "cert_id", "lend_date", "ret_date", "norm_ret_date", "fine_amt", "real_fine_amt", "renew_date",
                       "renew_times", "asback_date", "asback_times", "bill_no", "fine_date", "debt_deal_flag", "rule_no_f", "resp_wkr",
                       "remark", "time_unit", "location_f"},
                      fines);
    }

    // A fine in the shape the return procedure books it; a settled one as the
    // fine dialog closes it, with its account movements and its log entry. A
    // reader with points to spare has some of them pay part of a fine.
    Row fineRow(int reader, const HistoryEntry& h, size_t entry, const QString& lent, const QString& returned)
    {
        // Paid in cash, by card or through the payment services; never from
        // the prepaid balance, whose movements are the readers' own.
        static const char* const paymentTypes[] = {"0", "1", "4", "5", "6", "7"};
        // Hour loans are due four hours after the nine o'clock lend time, and day loans 30 days
        // after the lend day.
        const ItemKey& item = m_items[static_cast<size_t>(h.item)];
        const QString rule = h.hours ? QStringLiteral("0000000004") : QStringLiteral("0000000001");
        const QString due = h.hours ? m_context.dateTime(h.lendDay, 32400 + 4 * 3600) : m_context.date(h.lendDay + 30);
        // The remark spells out the count times the rate: "12首期天 * 0.10" for twelve days.
        QString text = h.hours ? QStringLiteral("%1首期小时 * 0.50").arg(h.overdueDays) : QStringLiteral("%1首期天 * 0.10").arg(h.overdueDays);
        // An unpaid fine has no amount collected, no bill and no settle date, and its deal flag is
        // "0". planHistory has already added it to the debt.
        if (!h.paid) {
            return {T(propNumber(h.item)), T(readerId(reader)), T(lent), T(returned), T(due), N(h.fine), Null, Null, N(0), Null, N(0),
                    Null, Null, T("0"), T(rule), Null, T(text), T(h.hours ? "H" : "D"), T(locationCode(item.location))};
        }
        // A day loan is settled on its return day, and an hour loan on its lend day.
        const int settledDay = h.hours ? h.lendDay : h.returnDay;
        // Settles at later entries get earlier times, 60 seconds apart for each step of the entry
        // number.
        const QString settled = m_context.dateTime(settledDay, 80000 - static_cast<int>(entry) * 60);
        // Bill: "0001", the settle date as yyyyMMdd, "1500" and the entry number as two digits.
        // entry counts from 1 because the caller has already moved past the entry.
        const QString bill = QStringLiteral("0001%1").arg(m_context.today.addDays(settledDay).toString(QStringLiteral("yyyyMMdd"))
                                                          + QStringLiteral("1500%1").arg(entry, 2, 10, QLatin1Char('0')));
        const QString who = readerId(reader);
        ReaderKey& payer = m_readers[static_cast<size_t>(reader)];
        // Its own stream, keyed by reader and entry, decides the points discount and the payment
        // type.
        const quint64 trait = mix(seed(), HistoryStream + 200, static_cast<quint64>(reader) * 8 + entry);
        // A waived fine collects nothing.
        double collected = h.waived ? 0 : h.fine;
        // Waived: one movement of item "6" for the full fine with type "0", and no points are
        // spent.
        if (h.waived) {
            m_payments.push_back({T(who), T("6"), T(settled), T("1"), N(h.fine), T("0"), T(bill), T("0001"), T(u"超期免罚")});
        } else {
            // The first few readers who can, and one in four after them.
            if (payer.credit - payer.pointsSpent >= 100 && h.fine >= 0.2 && (m_finesPaidByPoints < 3 || trait % 4 == 0)) {
                // Counted over all readers, so the first three fines that qualify always use
                // points, whatever the trait.
                ++m_finesPaidByPoints;
                // Ten points pay one jiao of the fine, filed under the bill and "F".
                payer.pointsSpent += 10;
                // Taken off in whole cents to avoid floating-point remainders: a fine of 1.2
                // becomes 120 - 10 = 110 cents, so 1.1 is collected.
                collected = (qRound(h.fine * 100) - 10) / 100.0;
                text += QStringLiteral("～使用10积分抵扣");
                // The points' share goes in as its own movement, with type "3" and the bill
                // followed by "F".
                m_payments.push_back({T(who), T("6"), T(settled), T("1"), N(0.1), T("3"), T(bill + u'F'), T("0001"), T(u"积分抵扣")});
            }
            // The trait's bits above its lowest two choose among the six payment types, leaving
            // the bits tested for the points discount.
            m_payments.push_back({T(who), T("5"), T(settled), T("1"), N(collected), T(paymentTypes[trait / 4 % 6]), T(bill), T("0001"),
                                  T(u"超期罚款")});
        }
        // A waived fine logs "<fine> to 0". Others log the fine due and the amount collected, so
        // "应罚:1.2,实罚:1.1" follows a points discount.
        const QString amounts = h.waived ? QStringLiteral("%1 to 0").arg(h.fine)
                                         : QStringLiteral("应罚:%1,实罚:%2").arg(h.fine).arg(collected);
        // Logged at 15:00 on the settle day, with the bill in data2 and the amounts in data3.
        m_logs.push_back(logRow(settledDay, 54000, "42012", item.location, marcNumber(item.title), propNumber(h.item), who,
                                QString::fromUtf16(location(item.location).name), bill, {}, amounts));
        return {T(propNumber(h.item)), T(who), T(lent), T(returned), T(due), N(h.fine), N(collected), Null, N(0), Null, N(0), T(bill),
                T(settled), T("1"), T(rule), T("0001"), T(text), T(h.hours ? "H" : "D"), T(locationCode(item.location))};
    }

    // The readers' own account movements: deposits and their refunds, card
    // fees, prepayments and what was paid from them, and other charges.
    void collectAccountMovements()
    {
        // Runs after loadReaders, because it reads the prepaid balances written there.
        for (size_t i = 0; i < m_readers.size(); ++i) {
            const ReaderKey& key = m_readers[i];
            const QString who = readerId(static_cast<qsizetype>(i));
            // Type '4' readers pay a 100 deposit 300 days ago. Cancelled ones get it back five
            // days ago as -100, so their balance is zero, matching the deposit column.
            if (key.type == '4') {
                m_payments.push_back({T(who), T("0"), T(m_context.dateTime(-300, 36000)), T("1"), N(100), T("0"), Null, T("0001"),
                                      T(u"校外读者押金")});
                // The refund is a negative movement with payment_flag "0".
                if (key.card == CardState::Cancelled)
                    m_payments.push_back({T(who), T("0"), T(m_context.dateTime(-5, 36000)), T("0"), N(-100), T("0"), Null, T("0001"),
                                          T(u"注销退还押金")});
            }
            // Readers whose index is a multiple of three prepaid five more, and that five later
            // paid a card fee. A prepaid 50 is booked as 55 in and 5 out, leaving the 50 the
            // reader row shows.
            if (key.prepaid > 0) {
                // Every third prepayment has paid a card fee since.
                const bool spent = i % 3 == 0;
                // Odd indexes pay by type "1", even ones by "0".
                m_payments.push_back({T(who), T("9"), T(m_context.dateTime(-200, 36000)), T("1"), N(key.prepaid + (spent ? 5 : 0)),
                                      T(i % 2 ? "1" : "0"), Null, T("0001"), T(u"预付款")});
                if (spent)
                    m_payments.push_back({T(who), T("1"), T(m_context.dateTime(-100, 36000)), T("1"), N(5), T("2"), Null, T("0001"),
                                          T(u"预付款扣除手续费")});
            }
            // The replacement card's fee of 10 matches the charge on its second card row and is
            // dated two days ago, like the loss's resolution.
            if (key.card == CardState::LostReplaced)
                m_payments.push_back({T(who), T("1"), T(m_context.dateTime(-2, 40000)), T("1"), N(10), T("1"),
                                      T(QStringLiteral("K%1").arg(i + 1, 8, 10, QLatin1Char('0'))), T("0001"), T(u"补办读者证")});
            // Every 113th reader from index 7 has a 3.5 copying charge.
            if (i % 113 == 7)
                m_payments.push_back({T(who), T("8"), T(m_context.dateTime(-15, 40000)), T("1"), N(3.5), T("0"), Null, T("0001"),
                                      T(u"复印费")});
        }
    }

    // A compensation for a lost copy, of each type in turn, with the
    // movements that settled it: the price and the fees, the fees of a copy
    // brought in its place, or a compensation paid back. A replacement still
    // being processed has settled nothing yet.
    Row recoupRow(int reader, qsizetype item, size_t turn)
    {
        // All compensations happen 40 days ago, and the bill is "R" with the copy number.
        const QString who = readerId(reader);
        const QString when = m_context.dateTime(-40, 36000);
        const QString bill = QStringLiteral("R%1").arg(item);
        // The type cycles '1', '2', '3', '4' by how many compensations were written before, so
        // each type appears in turn.
        const char type = "1234"[turn % 4];
        double amount = 0;
        switch (type) {
        // Type '1': 7 is paid under item "7".
        case '1':
            amount = 7;
            m_payments.push_back({T(who), T("7"), T(when), T("1"), N(amount), T("0"), T(bill), T("0001"), T(u"遗失赔书")});
            break;
        // Type '2': 35, 5 and 2 are paid as three movements under one bill. They total 42, the sum
        // of the price and fees the row lists.
        case '2':
            amount = 42;
            m_payments.push_back({T(who), T("3"), T(when), T("1"), N(35), T("0"), T(bill), T("0001"), T(u"遗失赔款")});
            m_payments.push_back({T(who), T("A"), T(when), T("1"), N(5), T("0"), T(bill), T("0001"), T(u"技术费")});
            m_payments.push_back({T(who), T("B"), T(when), T("1"), N(2), T("0"), T(bill), T("0001"), T(u"人工费")});
            break;
        // Type '3': the compensation is paid back as a negative movement with payment_flag "0".
        case '3':
            amount = 35;
            m_payments.push_back({T(who), T("4"), T(when), T("0"), N(-amount), T("0"), T(bill), T("0001"), T(u"书刊退赔")});
            break;
        default:
            break;
        }
        // Type '4' has no movement, so its row gets no bill and recoup_flag "0".
        const bool settled = type != '4';
        return {T(who), T(propNumber(item)), T(when), N(35), N(5), N(2), N(amount), settled ? T(bill) : Null,
                T(QString(QChar::fromLatin1(type))), T(settled ? "1" : "0"), T("0001"), T(u"遗失赔偿")};
    }

    // Writes violations, compensations, processing records, transfers, credits and other
    // per-reader rows, then all account movements. The movements include those added by fineRow
    // and recoupRow, so this must run after loadHistory.
    void loadExtras()
    {
        DemoRandom random(mix(seed(), ExtraStream, 2));
        // Violations come from two sources: readers flagged in planHistory, and a settled one for
        // every 97th reader.
        std::vector<Row> violations;
        for (size_t i = 0; i < m_readers.size(); ++i) {
            if (!m_readers[i].violation)
                continue;
            const QString reader = readerId(static_cast<qsizetype>(i));
            // kind 0 freezes the reader 5 to 60 days ahead with deal flag "1". kind 2 is a "02"
            // violation with a fine of 10. kind 1 is a plain "01", and every kind but 0 gets deal
            // flag "2".
            const int kind = random.range(0, 2);
            // Dated one to twenty days ago, at the fixed location "A01".
            violations.push_back({T(reader), T(m_context.dateTime(-random.range(1, 20), 36000)), T(kind == 2 ? "02" : "01"), Null,
                                  T("A01"), kind == 2 ? N(10) : Null, Null, Null, kind == 0 ? T(m_context.date(random.range(5, 60))) : Null,
                                  T(kind == 0 ? "1" : "2"), T("0001"), T(u"读者违章")});
            // One strike for a consigned copy that was never collected.
            violations.push_back({T(reader), T(m_context.dateTime(-random.range(21, 60), 36000)), T("98"), Null, Null, Null, Null, Null,
                                  Null, T("5"), T("0001"), Null});
            // And, for some, a fine with a suspension, or a reserved copy left uncollected.
            if (i % 3 == 0)
                violations.push_back({T(reader), T(m_context.dateTime(-25, 37000)), T("02"), Null, T("A01"), N(20), Null, Null,
                                      T(m_context.date(30)), T("3"), T("0001"), T(u"污损书刊")});
            else if (i % 3 == 1)
                violations.push_back({T(reader), T(m_context.dateTime(-70, 37000)), T("97"), Null, Null, Null, Null, Null, Null, T("4"),
                                      T("0001"), Null});
        }
        // Readers 0, 97, 194 and so on, violation flag or not, have an old violation fined 2 and
        // settled a day later.
        for (size_t i = 0; i < m_readers.size(); i += 97) {
            const QString reader = readerId(static_cast<qsizetype>(i));
            const QString bill = QStringLiteral("B%1").arg(i);
            // The fine date and bill here match the payment written next, so the violation and the
            // movement that settled it agree.
            violations.push_back({T(reader), T(m_context.dateTime(-300, 36000)), T("01"), Null, T("A01"), N(2),
                                  T(m_context.dateTime(-299, 36000)), T(bill), Null, T("0"), T("0001"), T(u"已处理")});
            // The movement's bill "B<index>" matches the violation row's.
            m_payments.push_back({T(reader), T("2"), T(m_context.dateTime(-299, 36000)), T("1"), N(2), T("0"), T(bill), T("0001"),
                                  T(u"违章罚款")});
        }
        // Violations are written in reader order, each reader's rows together.
        m_loader.rows(QStringLiteral("reader_volt_lst"),
                      {"cert_id", "punish_date", "volt_code", "prop_no", "location_f", "real_fine_amt", "fine_date", "bill_no",
                       "froz_end_date", "volt_deal_flag", "resp_wkr", "remark"},
                      violations);

        // Lost copies and what their readers paid; copies being repaired or
        // rechecked, and those the register let go; transfers between homes.
        std::vector<Row> recoups;
        // Processing records for copies under repair, for copies checked again, and for register
        // copies that left through a batch.
        std::vector<Row> deals;
        std::vector<Row> transfers;
        // Keyed by batch, so several copies from one home share a single batch row.
        QMap<QString, QString> transferBatches;  // batch, its destination
        // Compensations, repairs and transfers for circulating copies, by their state and index.
        for (size_t i = 0; i < m_items.size(); ++i) {
            const ItemKey& item = m_items[i];
            const QString prop = propNumber(static_cast<qsizetype>(i));
            // Each "38" copy is charged to reader i % readers, and its type follows the order in
            // which it is reached.
            if (qstrcmp(item.state, "38") == 0)
                recoups.push_back(recoupRow(static_cast<int>(i % m_readers.size()), static_cast<qsizetype>(i), recoups.size()));
            // "33" copies are in the open batch XB0001 with a fee of 3. Every 307th shelf copy
            // from index 11 was checked again in XB0003 ninety days ago.
            if (qstrcmp(item.state, "33") == 0)
                deals.push_back({T(prop), T("01"), T("XB0001"), T(m_context.date(-15)), T("41"), N(3), T(u"装订室"), T("0001"), Null});
            else if (i % 307 == 11 && qstrcmp(item.state, "41") == 0)
                deals.push_back({T(prop), T("02"), T("XB0003"), T(m_context.date(-90)), T("41"), Null, Null, T("0002"), T(u"回验无误")});
            // Copies 0, 211, 422 and so on were transferred home 200 days ago from the next
            // location in the list, wrapping from the last location to the first.
            if (i % 211 == 0) {
                // Brought home from the next location along.
                const int from = (item.location + 1) % static_cast<int>(DemoLocations().size());
                // The batch is named after the destination home, so all transfers to one home
                // share a batch.
                const QString home = locationCode(item.location);
                // "DB" and the home code, for example "DBA01".
                const QString batch = QStringLiteral("DB") + home;
                transferBatches.insert(batch, home);
                // Source and destination states are both "41".
                transfers.push_back({T(prop), T(batch), T(m_context.date(-200)), T(locationCode(from)), T("41"), T("41"), T("0001")});
                m_logs.push_back(logRow(-200, 39600, "31001", item.location, marcNumber(item.title), prop, QString(),
                                        QString::fromUtf16(location(from).name), QString::fromUtf16(location(item.location).name)));
            }
        }
        // Lost copies the register alone still lists were compensated too.
        for (size_t k = 0; k < m_register.size(); ++k) {
            // Register copies in states "39" and "3B" also get compensations, numbered after the
            // circulating copies and continuing the type rotation.
            if (qstrcmp(m_register[k].state, "39") == 0 || qstrcmp(m_register[k].state, "3B") == 0)
                recoups.push_back(recoupRow(static_cast<int>(k % m_readers.size()), registerIndex(k), recoups.size()));
        }
        // The register's copies that left it went through a finished batch;
        // one waiting for binding through the repairs still open.
        for (size_t k = 0; k < m_register.size(); ++k) {
            // Each register copy in a processing state gets one deal. "36" gives type "04", "37"
            // "05", "34" and "35" "03", and "3A" "01". Other states get none.
            const RegisterCopy& copy = m_register[k];
            // A null type marks register states that have no processing record.
            const char* type = qstrcmp(copy.state, "36") == 0   ? "04"
                               : qstrcmp(copy.state, "37") == 0 ? "05"
                               : qstrcmp(copy.state, "34") == 0 || qstrcmp(copy.state, "35") == 0 ? "03"
                               : qstrcmp(copy.state, "3A") == 0 ? "01"
                                                                 : nullptr;
            if (!type)
                continue;
            // Type "01" stays in the open batch XB0001 from ten days ago. The others went through
            // the finished XB0002 120 days ago.
            const bool open = qstrcmp(type, "01") == 0;
            // Type "04" carries a fee of 0, and every other type a fee of 1.
            deals.push_back({T(propNumber(registerIndex(k))), T(type), T(open ? "XB0001" : "XB0002"), T(m_context.date(open ? -10 : -120)),
                             T("41"), N(qstrcmp(type, "04") == 0 ? 0 : 1), T(open ? u"装订室" : u"图书馆仓库"), T("0002"), Null});
        }
        // Written after both passes, so compensation types keep rotating across circulating and
        // register copies.
        m_loader.rows(QStringLiteral("lost_recoup_lst"),
                      {"cert_id", "prop_no", "recoup_date", "src_price", "tech_fee", "serv_fee", "real_recoup_amt", "bill_no",
                       "recoup_type", "recoup_flag", "resp_wkr", "remark"},
                      recoups);
        // The three batch numbers used above, with XB0001 still open ("0") and the other two
        // finished.
        m_loader.rows(QStringLiteral("deal_batch_lst"), {"deal_batch_no", "deal_stat_flag"},
                      {{T("XB0001"), T("0")}, {T("XB0002"), T("1")}, {T("XB0003"), T("1")}});
        m_loader.rows(QStringLiteral("deal_log"),
                      {"prop_no", "deal_type_code", "deal_batch_no", "log_date", "source_state", "fee", "book_target", "resp_wkr",
                       "remark"},
                      deals);
        // One goto_batch row per home that received transfers, in batch-name order from the QMap.
        std::vector<Row> batches;
        for (auto it = transferBatches.cbegin(); it != transferBatches.cend(); ++it)
            batches.push_back({T(it.key()), T(it.value()), T(u"馆藏调拨")});
        m_loader.rows(QStringLiteral("goto_batch"), {"batch_no", "dst_loca", "remark"}, batches);
        m_loader.rows(QStringLiteral("goto_detl"),
                      {"prop_no", "batch_no", "deal_date", "src_loca", "src_book_stat", "dst_book_stat", "wkr_no"}, transfers);

        // Credits, limits, shelves, suggestions and photographs for a few readers.
        std::vector<Row> credits;
        // Credits for every reader with points. The remaining rows only for every fiftieth reader
        // from index 1.
        std::vector<Row> limits;
        std::vector<Row> shelves;
        std::vector<Row> shelfBooks;
        std::vector<Row> suggestions;
        std::vector<Row> recommendations;
        std::vector<Row> portraits;
        // Runs after loadHistory, so pointsSpent already holds what fineRow spent.
        for (size_t i = 0; i < m_readers.size(); ++i) {
            const QString reader = readerId(static_cast<qsizetype>(i));
            // The movements add up to the reader's points: rewards, points
            // for taking part in reading events, and points that paid fines.
            const ReaderKey& key = m_readers[i];
            // The three movements add up to the reader's points. With credit 500, 10 points spent
            // and a 20-point event, the reward is 490, and 490 + 20 - 10 = 500.
            if (key.credit > 0) {
                // Readers whose index is a multiple of seven and who have more than 40 points took
                // part in the event.
                const int event = i % 7 == 0 && key.credit > 40 ? 20 : 0;
                // The reward is inflated by the points spent and reduced by the event, so the sum
                // comes out to the credit.
                credits.push_back({T(reader), T("900001"), N(key.credit + key.pointsSpent - event), T(u"按期还书奖励"),
                                   T(m_context.dateTime(-30, 36000)), T("0001")});
                if (event > 0)
                    credits.push_back({T(reader), T("900003"), N(event), T(u"读书月活动"), T(m_context.dateTime(-20, 36000)),
                                       T("0002")});
                if (key.pointsSpent > 0)
                    credits.push_back({T(reader), T("900002"), N(-key.pointsSpent), T(u"积分抵扣超期罚款"),
                                       T(m_context.dateTime(-10, 36000)), T("0001")});
            }
            // Readers 1, 51, 101 and so on get a guarantee, a shelf, a suggestion, a
            // recommendation and a photograph.
            if (i % 50 != 1)
                continue;
            // The guarantor is the next reader, wrapping to reader 0. Readers 1, 101, 201 and so
            // on have a guarantee still running for 120 days. The others ended five days ago and
            // have an end worker.
            limits.push_back({T(reader), T(readerId(static_cast<qsizetype>((i + 1) % m_readers.size()))), T(i % 100 == 1 ? "1" : "0"),
                              T("01"), T(m_context.date(-60)), T(m_context.date(i % 100 == 1 ? 120 : -5)), T("0001"),
                              i % 100 == 1 ? Null : T("0001"), T(u"担保借阅"), T(m_context.dateTime(-60, 36000))});
            const QString shelf = QStringLiteral("S%1").arg(i);
            shelves.push_back({T(shelf), T(u"我的书架"), T(reader)});
            // Three shelf titles, from (i * 7 + k) % titles, so the collection must not be empty.
            for (int k = 0; k < 3; ++k) {
                // Reader 1's shelf holds titles 7, 8 and 9 when there are at least ten titles.
                const int title = static_cast<int>((i * 7 + static_cast<size_t>(k)) % static_cast<size_t>(size().titles));
                const DemoTitle m = titleMeta(title);
                shelfBooks.push_back({T(shelf), T(m.title), T(m.author), T(m.publisher), T(m.year), T(m_titles[static_cast<size_t>(title)].callNo),
                                      T(m.isbn), T(m_context.dateTime(-k - 1, 36000))});
            }
            // The wished-for title is (i * 13) % titles. Its suggestion is twenty days old and its
            // recommendation ten.
            const DemoTitle wish = titleMeta(static_cast<qsizetype>((i * 13) % static_cast<size_t>(size().titles)));
            suggestions.push_back({T(reader), T(wish.title), T(wish.author), T(wish.publisher), T(m_context.date(-20)), N(i % 3 == 0 ? 1 : 0),
                                   T(u"已转采访部"), N(i % 4), N(i % 5 == 0 ? 1 : 0)});
            recommendations.push_back({T(reader), T(wish.title), T(wish.author), T(wish.publisher), T(m_context.date(-10)), N(0), Null,
                                       N(0), N(0)});
            // The photograph's colours depend on the reader's index.
            portraits.push_back({T(reader), Variant(portrait(static_cast<int>(i)))});
        }
        // Credit movements for every reader with points, in reader order.
        m_loader.rows(QStringLiteral("reader_credit_detl"),
                      {"cert_id", "credit_code", "credit_num", "credit_cont", "credit_date", "resp_wkr"}, credits);
        m_loader.rows(QStringLiteral("reader_limit"),
                      {"cert_id", "f_cert_id", "limit_flag", "limit_type_code", "limit_bgn_date", "limit_end_date", "oper_wkr",
                       "end_wkr", "remark", "oper_date"},
                      limits);
        // One shelf per chosen reader, named "S<index>".
        m_loader.rows(QStringLiteral("virtual_shelf_class"), {"class_id", "class_name", "user_id"}, shelves);
        m_loader.rows(QStringLiteral("virtual_shelf_book"),
                      {"class_id", "m_title", "m_author", "m_publisher", "m_pub_year", "m_call_no", "m_isbn", "in_date"}, shelfBooks);
        m_loader.rows(QStringLiteral("suggest"),
                      {"cert_id", "m_title", "m_author", "m_publisher", "sug_date", "repeat_flag", "reason", "order_flag",
                       "dc_reply_flag"},
                      suggestions);
        m_loader.rows(QStringLiteral("recm_doc"),
                      {"cert_id", "m_title", "m_author", "m_publisher", "recm_date", "repeat_flag", "reason", "order_reply_flag",
                       "dc_reply_flag"},
                      recommendations);
        // Column names are written as the table defines them.
        m_loader.rows(QStringLiteral("reader_portrait"), {"p_cert_id", "rearder_portrait"}, portraits);

        // Twenty ordered titles built from indexes past the collection, so none of them has a
        // catalogue record yet.
        std::vector<Row> orders;
        for (int k = 0; k < 20; ++k) {
            // titleMeta needs no planned key, so indexes beyond m_titles are fine here.
            const DemoTitle m = titleMeta(size().titles + k);
            orders.push_back({T(QStringLiteral("A%1").arg(k + 1, 9, 10, QLatin1Char('0'))), T(m.chinese ? "01" : "02"),
                              T(m.chinese ? "C" : "U"), T(m.chinese ? "CHI" : "ENG"), T(m.chinese ? "CN" : "US"), Null, T(m.title),
                              T(m.author), T(m.publisher), T(m.year), T(m.isbn)});
        }
        m_loader.rows(QStringLiteral("asord_marc"),
                      {"asord_marc_rec_no", "doc_type_code", "marc_type", "lang_code", "country_code", "m_call_no", "m_title",
                       "m_author", "m_publisher", "m_pub_year", "m_isbn"},
                      orders);

        // The workers' counters for the days the demo has been running.
        std::vector<Row> work;
        // Sixty-one days up to today for two workers. Every day has job types "401" and "402",
        // every third day "415", and every seventh day "419". C++'s remainder keeps negative
        // multiples at zero, so day -3 counts as a third day.
        for (int day = -60; day <= 0; ++day) {
            for (const char* worker : {"0001", "0002"}) {
                const int lent = random.range(0, 40);
                work.push_back({T("401"), T(worker), T(m_context.date(day)), N(0), N(lent), N(0)});
                work.push_back({T("402"), T(worker), T(m_context.date(day)), N(0), N(random.range(0, 40)), N(0)});
                // The amount is 0.1 to 5.0 in tenths.
                if (day % 3 == 0)
                    work.push_back({T("415"), T(worker), T(m_context.date(day)), N(2), N(2), N(random.range(1, 50) / 10.0)});
                // Day 0 qualifies for both "415" and "419".
                if (day % 7 == 0)
                    work.push_back({T("419"), T(worker), T(m_context.date(day)), N(1), N(1), N(0.5)});
            }
        }
        // Renewals now and then, and a weekly day's work back over the year
        // before, so that a year's and a month's totals differ.
        for (int day = -60; day <= 0; day += 5)
            work.push_back({T("403"), T("0001"), T(m_context.date(day)), N(0), N(1 + (-day) % 4), N(0)});
        // Weekly from 400 days ago up to day -61, so these days never overlap the daily ones
        // above.
        for (int day = -400; day < -60; day += 7) {
            for (const char* worker : {"0001", "0002"}) {
                // Keyed by day and the worker's last digit, 1 or 2, so the volumes do not depend
                // on the draws above. "401" uses volume % 40 and "402" the next 40-way digit.
                const quint64 volume = mix(seed(), ExtraStream + 10, static_cast<quint64>(-day) * 2 + (worker[3] - '0'));
                work.push_back({T("401"), T(worker), T(m_context.date(day)), N(0), N(static_cast<double>(volume % 40)), N(0)});
                work.push_back({T("402"), T(worker), T(m_context.date(day)), N(0), N(static_cast<double>(volume / 40 % 40)), N(0)});
            }
        }
        // Written after both periods are collected.
        m_loader.rows(QStringLiteral("wkr_job_qty"), {"job_type", "wkr_no_f", "oper_date", "kind", "volume", "amount"}, work);
        // Written last, once fines, compensations, violations and readers' own movements have all
        // been added.
        m_loader.rows(QStringLiteral("deposit_account_lst"),
                      {"cert_id", "payment_item", "payment_time", "payment_flag", "payment_money", "payment_type", "bill_no",
                       "resp_wkr", "remark"},
                      m_payments);
    }

    // The operation log: the events of the library's rows, some work of the
    // suite's other modules, and, up to the size asked for, a year of the
    // desks' routine traffic in the order it happened.
    void loadLog()
    {
        // Nine weeks up to today: for each, an acquisition, a cataloguing, a serials and a
        // statistics entry, with the serials issue numbered 9 down to 1.
        for (int day = -56; day <= 0; day += 7) {
            m_logs.push_back(logRow(day, 33000, "11001", 0, QString(), QString(), QString(),
                                    QStringLiteral("DG%1").arg(day + 100, 4, 10, QLatin1Char('0')), QStringLiteral("新华书店"),
                                    deskOperator(0)));
            // Cycles through the first titles by week, and only when the collection has any.
            m_logs.push_back(logRow(day, 34000, "21001", 0, size().titles > 0 ? marcNumber((day + 56) % size().titles) : QString(),
                                    QString(), QString(), QStringLiteral("0003"), QString(), deskOperator(0)));
            // The issue number counts back from 1 for today, so day -56 gives issue 9.
            m_logs.push_back(logRow(day, 35000, "51001", 0, QString(), QString(), QString(), QStringLiteral("2026年第%1期").arg(-day / 7 + 1),
                                    QString(), deskOperator(1)));
            m_logs.push_back(logRow(day, 36000, "71001", 0, QString(), QString(), QString(), QStringLiteral("流通月报"), QString(),
                                    deskOperator(2)));
        }
        // Counts every event logged so far, so the routine traffic only fills up to the size asked
        // for.
        const qint64 events = static_cast<qint64>(m_logs.size());
        m_loader.rows(QStringLiteral("log_detl"), logColumns(), m_logs);
        // When the events already reach logRows, no routine traffic is added.
        const qint64 routine = std::max<qint64>(0, size().logRows - events);
        // Routine rows draw copies and readers by modulo, so they need both vectors to be
        // non-empty.
        if (routine == 0 || m_items.empty() || m_readers.empty())
            return;
        // Spread evenly over the working hours (8:00 to 20:00) of the past 365 days.
        constexpr qint64 workingSeconds = 365LL * 12 * 3600;
        // Row index. It sets the time, seeds the draw and picks the desk of each routine row.
        qint64 k = 0;
        // Appends to log_detl after the event rows, in time order.
        m_loader.stream(QStringLiteral("log_detl"), logColumns(), [&](Row& row) {
            if (k == routine)
                return false;
            // Evenly spaced: with 4380 rows each gets 3600 working seconds, so row 1 falls at
            // 09:00:00 on day -365.
            const qint64 second = k * workingSeconds / routine;
            // Each day has twelve working hours, and the remainder becomes seconds after 08:00.
            const int day = -365 + static_cast<int>(second / (12 * 3600));
            const int seconds = 8 * 3600 + static_cast<int>(second % (12 * 3600));
            // One draw per row picks the copy, the reader and, from its top byte, the kind of
            // event.
            const quint64 draw = mix(seed(), LogStream + 1, static_cast<quint64>(k));
            // The low part of the draw gives the copy, and the quotient then gives the reader, so
            // the two do not repeat together.
            const int item = static_cast<int>(draw % m_items.size());
            const int reader = static_cast<int>(draw / m_items.size() % m_readers.size());
            const ItemKey& copy = m_items[static_cast<size_t>(item)];
            const QString holding = QString::fromUtf16(location(copy.location).name);
            const Operator by = traffic(static_cast<quint64>(k));
            // Top byte values 0 to 3 (4 in 256) are requests, 4 a paid fine of 0.5, and the rest
            // split between lends (even values) and returns (odd values).
            switch (draw >> 56) {
            case 0: case 1: case 2: case 3:
                row = logRow(day, seconds, "44001", copy.location, marcNumber(copy.title), QString(), readerId(reader), holding,
                             m_titles[static_cast<size_t>(copy.title)].callNo, by);
                break;
            // The bill "R<row>" is unique within the routine traffic.
            case 4:
                row = logRow(day, seconds, "42012", copy.location, marcNumber(copy.title), propNumber(item), readerId(reader), holding,
                             QStringLiteral("R%1").arg(k), by, QStringLiteral("应罚:0.5,实罚:0.5"));
                break;
            // A lend's data2 is the due date 30 days on. A return's is "0" days late.
            default:
                row = (draw >> 56) % 2 == 0
                          ? logRow(day, seconds, "41001", copy.location, marcNumber(copy.title), propNumber(item), readerId(reader),
                                   holding, m_context.date(day + 30), by)
                          : logRow(day, seconds, "41002", copy.location, marcNumber(copy.title), propNumber(item), readerId(reader),
                                   holding, QStringLiteral("0"), by);
                break;
            }
            ++k;
            return true;
        });
    }

    // Order of the values logRow builds.
    QStringList logColumns() const
    {
        return {"log_date", "log_time", "log_type", "wkr_no", "computer", "location_name", "marc_rec_no", "prop_no", "cert_id",
                "data1", "data2", "data3"};
    }

    // A small bitmap photograph: the loader tells the format by its first bytes.
    QByteArray portrait(int seedValue) const
    {
        // The 24 by 32 picture with three bytes per pixel.
        const int width = 24, height = 32;
        // Rows are padded to a multiple of four bytes: 24 × 3 = 72 is already aligned, so rowBytes
        // is 72 and the image is 2304 bytes.
        const int rowBytes = (width * 3 + 3) & ~3;
        const int imageBytes = rowBytes * height;
        // The bytes are built by hand: a 14-byte file header, a 40-byte info header, then the
        // pixel rows.
        QByteArray bmp;
        // Writes values little-endian, low byte first, as the bitmap headers require.
        auto put16 = [&](int v) { bmp.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF)); };
        auto put32 = [&](int v) { put16(v & 0xFFFF); put16((v >> 16) & 0xFFFF); };
        // The file header: signature, total size (54 + 2304 = 2358), two reserved words and the
        // offset 54 where the pixels start.
        bmp.append("BM");
        put32(54 + imageBytes);
        put32(0);
        put32(54);
        // The 40-byte info header: width, height, one plane, 24 bits per pixel, no compression,
        // image size, resolution, and no palette.
        put32(40);
        put32(width);
        // A positive height makes the rows run bottom-up, so y counts from the picture's bottom.
        put32(height);
        put16(1);
        put16(24);
        put32(0);
        put32(imageBytes);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        // Pixels are written blue, green, red. The face is a circle of radius 8 centred at column
        // 12, row 18.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool face = (x - 12) * (x - 12) + (y - 18) * (y - 18) < 64;
                // Only the background's blue varies with the reader, between 120 and 219. The face
                // colour is the same for everyone.
                bmp.append(static_cast<char>(face ? 180 : 120 + seedValue % 100));
                bmp.append(static_cast<char>(face ? 200 : 140));
                bmp.append(static_cast<char>(face ? 230 : 90));
            }
            // Pads each row to rowBytes. At this width the loop does nothing.
            for (int p = width * 3; p < rowBytes; ++p)
                bmp.append('\0');
        }
        return bmp;
    }

    // Receives every table. The builder holds references and owns neither the loader nor the
    // context.
    TableLoader& m_loader;
    // Seed, size, today, workstations and the code-page choice come from here.
    const DemoContext& m_context;
    // Location indexes of the consignment desks, in location order. homeDesk and desk numbers
    // index this list.
    std::vector<int> m_desks;
    // Set once in the constructor and read through the walk* helpers.
    bool m_walk = false;
    std::vector<TitleKey> m_titles;
    std::vector<ItemKey> m_items;
    std::vector<ReaderKey> m_readers;
    std::vector<Loan> m_loans;
    std::vector<Request> m_requests;
    std::vector<Arrival> m_arrivals;
    std::vector<std::pair<int, int>> m_holds;
    std::vector<ReservationArrival> m_reservationArrivals;
    std::vector<RegisterCopy> m_register;
    // Every account movement, from collectAccountMovements, fineRow, recoupRow and the violations.
    // loadExtras writes them together at the end.
    std::vector<Row> m_payments;
    // How many fines have used points so far across all readers. The first three are always
    // allowed.
    int m_finesPaidByPoints = 0;
    // Operation log rows appended by each load step in turn. loadLog writes them before the
    // routine traffic.
    std::vector<Row> m_logs;
    // Set once all requests are keyed, and zero until then.
    qint64 m_lastRequestKey = 0;
};

}  // namespace

// Builds and loads the whole library in one pass, then returns the highest request key it used.
qint64 LoadLibraryData(TableLoader& loader, const DemoContext& context)
{
    LibraryBuilder builder(loader, context);
    builder.build();
    return builder.lastRequestKey();
}

}  // namespace demo
