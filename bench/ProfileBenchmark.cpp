// Load, read and save of a large UserProfile.xml: 1,000 users with 20 host, 5 alias and 5 mail
// records each. Reports the file size and the peak resident memory above the level before the
// first load (counters file_MB, peak_MB, peak_per_file).

#include "common/profile/UserProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Users = 1000;

// Inserts the value as it stands, without XML escaping, so callers must pass text free of markup
// characters.
QByteArray Element(const char *name, const QByteArray &value, const QByteArray &indent)
{
    return indent + '<' + name + '>' + value + "</" + name + ">\n";
}

QByteArray Record(const char *name,
                  std::initializer_list<std::pair<const char *, QByteArray>> values)
{
    QByteArray text = QByteArray("        <") + name + ">\n";
    for (const auto &[element, value] : values)
        text += Element(element, value, "          ");
    return text + "        </" + name + ">\n";
}

// Builds one user's XML by hand, with every value derived from the user number or a loop index, so
// each run of the benchmark gets the same file.
QByteArray UserText(int user)
{
    const QByteArray n = QByteArray::number(user);
    // Only user 0 is marked active, with -1 for true; the other 999 get 0.
    QByteArray text = "  <User Sequence=\"" + n + "\" Active=\"" + (user == 0 ? "-1" : "0") +
                      "\">\n    <UserInfo Modified=\"0\">\n";
    const char *integers[] = {
        "OnlineType", "OnlinePort",   "OnlineFixedPort", "OfflineType",    "OfflinePort", "TTL",
        "DnsState",   "AccountState", "ClientLanguage",  "ConnectionType", "HostLanguage"};
    for (const char *name : integers)
        text += Element(name, "3600", "      ");
    for (const char *name : {"OnlineIP", "OnlineFixedIP", "OfflineIP"})
        text += Element(name, "167880896", "      ");
    for (const char *name : {"Authorization", "Subscribe"})
        text += Element(name, "-1", "      ");
    const char *texts[] = {"OnlineURL", "OfflineURL", "UserName",     "Email",
                           "Question",  "Answer",     "Description",  "ICQ",
                           "OICQ",      "IPN",        "ClientVersion"};
    for (const char *name : texts)
        text += Element(name, "text of " + n, "      ");
    text += Element("Domain", "user" + n + ".example.net", "      ");
    text += "      <As>\n";
    // The addresses are signed 32-bit numbers: they run from -939524086 to -939524067, so the 20
    // hosts of a user all differ.
    for (int i = 0; i < 20; ++i)
        text += Record("A", {{"Name", "host" + QByteArray::number(i)},
                             {"TTL", "600"},
                             {"IPv4", QByteArray::number(-939524086 + i)}});
    text += "      </As>\n      <CNames>\n";
    for (int i = 0; i < 5; ++i)
        text += Record("CName", {{"Name", "alias" + QByteArray::number(i)},
                                 {"TTL", "600"},
                                 {"Host", "host0.user" + n + ".example.net"}});
    text += "      </CNames>\n      <MXs>\n";
    // The preferences come out as 0, 10, 20, 30 and 40, next to mx0 to mx4.
    for (int i = 0; i < 5; ++i)
        text += Record("MX", {{"Name", "mail"},
                              {"TTL", "600"},
                              {"NameExchange", "mx" + QByteArray::number(i) + ".example.net"},
                              {"Preference", QByteArray::number(10 * i)}});
    text += "      </MXs>\n      <Services><Service>1</Service><Service>2</Service></Services>\n"
            "    </UserInfo>\n    <LocalSetting>\n      <Host>svc.example.net</Host>\n"
            "      <HeartBeat>300</HeartBeat>\n      <AutoConnect>-1</AutoConnect>\n"
            "    </LocalSetting>\n  </User>\n";
    return text;
}

// Returns the path of the new file, or an empty string when it cannot be opened. The QFile is
// destroyed on return, which flushes and closes it, so the size that Run reads next is complete.
QString WriteProfile(const QTemporaryDir &dir)
{
    QFile file(dir.filePath(QStringLiteral("UserProfile.xml")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n");
    // Written user by user, so the generator never builds the whole document as one string and
    // adds little to the process size.
    for (int user = 0; user < Users; ++user)
        file.write(UserText(user));
    file.write("</Users>\n");
    return file.fileName();
}

// Every value through the typed accessors; the sum keeps the reads from being optimised away.
qint64 ReadEverything(const TXMLUsersType &users)
{
    qint64 sum = 0;
    for (const TXMLUserType &user : users.Items()) {
        // Fetched once per user and kept, so the loop measures the value accessors rather than
        // repeated lookups of the parent element.
        const TXMLUserInfoType info = user.UserInfo();
        sum += user.Sequence() + user.Active() + info.Modified();
        sum += info.OnlineType() + info.OnlineIP() + info.OnlinePort() + info.OnlineFixedIP() +
               info.OnlineFixedPort() + info.OfflineType() + info.OfflineIP() + info.OfflinePort() +
               info.TTL() + info.Authorization() + info.DnsState() + info.AccountState() +
               info.ClientLanguage() + info.ConnectionType() + info.Subscribe() +
               info.HostLanguage();
        // Texts count by their length: calling size() on the result still makes the accessor
        // deliver the string.
        sum += info.OnlineURL().size() + info.OfflineURL().size() + info.Domain().size() +
               info.UserName().size() + info.Email().size() + info.Question().size() +
               info.Answer().size() + info.Description().size() + info.ICQ().size() +
               info.OICQ().size() + info.IPN().size() + info.ClientVersion().size();
        for (const TXMLAType &host : info.As().Items())
            sum += host.Name().size() + host.TTL() + host.IPv4();
        for (const TXMLCNameType &alias : info.CNames().Items())
            sum += alias.Name().size() + alias.TTL() + alias.Host().size();
        for (const TXMLMXType &mail : info.MXs().Items())
            sum += mail.Name().size() + mail.TTL() + mail.NameExchange().size() + mail.Preference();
        const TXMLServicesType services = info.Services();
        // The count is read once, before the first element, and not again at each step.
        for (int i = 0, n = services.Count(); i < n; ++i)
            sum += services[i];
        const TXMLLocalSettingType setting = user.LocalSetting();
        sum += setting.Host().size() + setting.HeartBeat() + setting.AutoConnect();
    }
    return sum;
}

// A field of /proc/self/status (VmRSS, VmHWM) in MB.
double StatusMB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a longer field name with the same start is not taken.
        // From "VmRSS:   123456 kB" the number 123456 remains; the kernel's kB are 1024 bytes,
        // which gives 126.4 MB of a million bytes each, the same unit as the file size in Run.
        if (line.startsWith(QByteArray(field).append(':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6;
    }
    return 0;
}

// Starts the peak over from the present size, so each case measures its own peak even after
// an earlier case or the file's generation grew the process.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets VmHWM back to the current resident size. If the file cannot be opened, the
    // old peak stays and the reported one may include earlier work.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Shared body of both cases. Generating the file and reading the memory levels happen outside the
// state loop, so only load, optional read and save are timed.
void Run(benchmark::State &state, bool readAll)
{
    // Deletes its folder when it goes out of scope, so it has to outlive the loop that loads from
    // it.
    QTemporaryDir dir;
    const QString path = WriteProfile(dir);
    const double fileMB = double(QFile(path).size()) / 1e6;
    // Must follow WriteProfile and precede the loop: done earlier, the generator's memory would
    // count towards the peak; done later, the peak of the load would be lost.
    ResetPeak();
    const double before = StatusMB("VmRSS");
    for (auto _ : state) {
        // Lives for one iteration, so destroying the document is part of the measured time.
        const TXMLUsersType users = LoadUsers(path);
        if (readAll)
            benchmark::DoNotOptimize(ReadEverything(users));
        users.SaveDocument();
    }
    // The high-water mark covers all iterations together, less the level before the first. A 4 MB
    // file with a mark 20 MB above the start would report 5 as peak_per_file.
    const double peak = StatusMB("VmHWM") - before;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peak;
    state.counters["peak_per_file"] = peak / fileMB;
}

void BM_LoadSave(benchmark::State &state)
{
    Run(state, false);
}

// Differs from BM_LoadSave only by the pass through the accessors, so the gap between the two
// results is the cost of reading.
void BM_LoadReadEverythingSave(benchmark::State &state)
{
    Run(state, true);
}

} // namespace

BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReadEverythingSave)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
