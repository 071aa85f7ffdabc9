#include "Controls.h"
#include "ServerDatabase.h"
#include "SpooledJobs.h"
#include "TestProgram.h"
#include "Tools.h"

#include "core/Cp1251.h"
#include "core/addressbook/AddressFile.h"
#include "core/addressbook/AddressImport.h"
#include "core/addressbook/SqlScript.h"
#include "core/envelope/PdfPages.h"
#include "core/profiles/IniFile.h"
#include "core/run/AddressBook.h"
#include "core/run/PageOutput.h"
#include "ui/app/MainWindow.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result runCli(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ENVALO_CLI), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A program folder as shipped: two recipients, none ticked, the current profile
// "Конверт DL" printing only itself.
void addShipped(TestFolder& folder) {
    folder.addSettings();
    folder.addPictures();
    folder.addDatabase();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a run must leave as it found it: the settings file, the database, the folder's files.
struct Untouched {
    const TestFolder& folder;
    QByteArray settings = folder.settingsBytes();
    QByteArray database = contents(folder.file("Convert.mdb"));
    QStringList entries = list();

    // SQLite's side files aside: a reader of a database in WAL mode makes them to read
    // safely while another program writes, and they hold nothing of the address book.
    QStringList list() const {
        QStringList entries =
            QDir(folder.appdir())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        entries.removeIf([](const QString& name) {
            return name.endsWith(QLatin1String(".mdb-wal")) ||
                   name.endsWith(QLatin1String(".mdb-shm"));
        });
        return entries;
    }
    void verify() const {
        QCOMPARE(folder.settingsBytes(), settings);
        QCOMPARE(contents(folder.file("Convert.mdb")), database);
        QCOMPARE(list(), entries);
    }
};

QStringList pdfFiles(const QString& folder) {
    return QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

QStringList hiddenFiles(const QString& folder) {
    QStringList hidden = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    hidden.removeIf([](const QString& name) { return !name.startsWith('.'); });
    return hidden;
}

// The text of one page.
QString pdfText(const QString& pdf, int page) {
    QProcess process;
    process.start("pdftotext",
                  {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QImage renderPage(const QString& pdf, const QString& stem) {
    QProcess process;
    process.start("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf, stem});
    process.waitForFinished(60000);
    return QImage(stem + ".png");
}

bool inked(const QImage& page) {
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                return true;
    return false;
}

// The shipped C6 layout cuts the sample's «Куда» line, which a run says as the envelope is
// composed: stderr without those lines.
QString withoutMisfits(const QString& err) {
    QStringList lines = err.split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("Текст не помещается: "); });
    return lines.join('\n');
}

QStringList withFolder(QStringList arguments, const QString& folder, const QString& files = {}) {
    for (QString& argument : arguments) {
        argument.replace("%F", folder);
        argument.replace("%T", files);
    }
    return arguments;
}

const QByteArray officeCsv = Cp1251::get().encode(
    QStringLiteral("Фамилия;Кому;Улица;Город;Почта\r\n"
                   "Сидоров Пётр;Сидорову П.;ул. Мира, 1;г. Тула;300000\r\n"
                   "Иванов Иван Иванович;Иванову И.;ул. Новая, 2;г. Тверь;170000\r\n"
                   "Без индекса;;ул. Мира, 3;г. Тула;\r\n"));

// The records of a page as the fields export and import carry, in table order.
QVariantList records(const TestFolder& folder, bool senders) {
    return folder.column(senders ? "select otkogo || '|' || otkyda || '|' || intyt from table2 "
                                   "order by id"
                                 : "select name || '|' || komy || '|' || kyda || '|' || intyda "
                                   "from `table` order by id");
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void errors_data();
    void errors();
    void choices_data();
    void choices();
    void lists_data();
    void lists();
    void helpNamesEveryCommandAndOption();
    void helpNamesTheCardColumns();
    void pdfFileAndFolder_data();
    void pdfFileAndFolder();
    void outputIntoADeviceOrAFifo_data();
    void outputIntoADeviceOrAFifo();
    void samePageAsTheWindow();
    void filesThatCannotBeWrittenStopTheRun();
    void killedMidRunLeavesOnlyCompleteFiles();
    void aQueueThatRefusesNamesEveryEnvelope_data();
    void aQueueThatRefusesNamesEveryEnvelope();
    void aFullQueueIsWaitedFor();
    void waitReportsEachJobsEnd_data();
    void waitReportsEachJobsEnd();
    void theUsersDefaultPaperIsThePage_data();
    void theUsersDefaultPaperIsThePage();
    void oneJobForTheWholeRun();
    void import_data();
    void import();
    void importAndExportLeaveTheFolder_data();
    void importAndExportLeaveTheFolder();
    void exportThenImportGivesTheSameRecords_data();
    void exportThenImportGivesTheSameRecords();
    void exportToAWorkbook_data();
    void exportToAWorkbook();
    void anAddressBookOnTheServer();
    void copyAddressBook_data();
    void copyAddressBook();
    void copyFromAnAccessFile_data();
    void copyFromAnAccessFile();
    void anEnvelopeThatDoesNotFitIsNamed_data();
    void anEnvelopeThatDoesNotFitIsNamed();
    void printsFromTheServer_data();
    void printsFromTheServer();
};

void CliTest::errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("database");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown profile")
        << QStringList{"print", "--profile", "Конверт B4"} << true << true << 1
        << "Профиль «Конверт B4» не найден в файле настроек.";
    QTest::newRow("unknown group") << QStringList{"print", "--group", "Соседи"} << true << true << 1
                                   << "Группа «Соседи» не найдена в базе данных адресов.";
    QTest::newRow("unknown recipient")
        << QStringList{"print", "--recipient", "Зайцев"} << true << true << 1
        << "Получатель «Зайцев» не найден в базе данных адресов.";
    QTest::newRow("unknown print queue") << QStringList{"print", "--printer", "Нет_такой"} << true
                                         << true << 1 << "Очередь печати «Нет_такой» не найдена";
    QTest::newRow("PDF file where a folder is")
        << QStringList{"print", "--pdf", "%Fimages"} << true << true << 1
        << "Нельзя записать файл «%Fimages»: на его месте папка.";
    QTest::newRow("PDF folder where a file is")
        << QStringList{"print", "--pdf-folder", "%Fenvalo.ini/PDF"} << true << true << 1
        << "«%Fenvalo.ini» не является папкой.";
    QTest::newRow("no settings file")
        << QStringList{"print"} << false << true << 1 << "нет файла настроек envalo.ini.";
    QTest::newRow("no database") << QStringList{"list", "profiles"} << true << false << 1
                                 << "нет базы данных адресов Convert.mdb.";
    QTest::newRow("no such address book file")
        << QStringList{"list", "recipients", "--database", "%Fнет/адреса.mdb"} << true << true << 1
        << "Файл адресной книги «%Fнет/адреса.mdb» не найден.";
    QTest::newRow("no command") << QStringList{} << true << true << 2
                                << "Не указана команда: print, list, import, export или db copy.";
    QTest::newRow("unknown command")
        << QStringList{"show"} << true << true << 2 << "Неизвестная команда «show»";
    QTest::newRow("unknown option") << QStringList{"print", "--colour"} << true << true << 2
                                    << "Неизвестный параметр «colour».";
    QTest::newRow("two recipient choices")
        << QStringList{"print", "--ticked", "--recipient", "Иванов"} << true << true << 2
        << "Укажите что-то одно из --ticked, --group и --recipient.";
    QTest::newRow("two destinations")
        << QStringList{"print", "--pdf", "%Fa.pdf", "--pdf-folder", "%Fb"} << true << true << 2
        << "Укажите что-то одно из --printer, --pdf и --pdf-folder.";
    QTest::newRow("unknown paper")
        << QStringList{"print", "--pdf", "%Fa.pdf", "--paper", "Салфетка"} << true << true << 1
        << "Размер бумаги «Салфетка» неизвестен: укажите, например, A4, DL, C5 или C6.";
    QTest::newRow("paper for the files folder")
        << QStringList{"print", "--pdf-folder", "%Fb", "--paper", "DL"} << true << true << 2
        << "Параметр --paper не действует с --pdf-folder: файлы папки всегда на A4.";
    QTest::newRow("waiting for files")
        << QStringList{"print", "--pdf", "%Fa.pdf", "--wait"} << true << true << 2
        << "Параметр --wait — только для печати на принтер: файлы "
           "PDF готовы, когда команда завершается.";
    QTest::newRow("one job into files")
        << QStringList{"print", "--pdf", "%Fa.pdf", "--one-job"} << true << true << 2
        << "Параметр --one-job — только для печати на принтер, не с --pdf и --pdf-folder.";
    QTest::newRow("db copy without --to or --from")
        << QStringList{"db", "copy"} << true << true << 2
        << "Укажите, куда копировать адресную книгу папки (--to АДРЕС) или откуда копировать в "
           "неё (--from АДРЕС).";
    QTest::newRow("db copy both ways")
        << QStringList{"db", "copy", "--to", "%Fa.mdb", "--from", "%Fb.mdb"} << true << true << 2
        << "Укажите что-то одно из --to и --from.";
    QTest::newRow("db copy into a file that is not there: nothing is made")
        << QStringList{"db", "copy", "--to", "%Fкопия.mdb"} << true << true << 1
        << "Файл базы данных «%Fкопия.mdb» не найден.";
    // A password never leaves the command line: not to the settings, not to stderr.
    QTest::newRow("a password in a key=value text")
        << QStringList{"list", "recipients", "--database",
                       "host=/nowhere dbname=addresses password=secret"}
        << true << true << 1
        << "В строке подключения к серверу базы данных не должно быть пароля: его берут из файла "
           "~/.pgpass или из переменной окружения PGPASSWORD.";
    QTest::newRow("db copy to a server's text with a password")
        << QStringList{"db", "copy", "--to", "postgresql://anna:secret@db.office/addresses"} << true
        << true << 1 << "В строке подключения к серверу базы данных не должно быть пароля";
    QTest::newRow("db copy --to with --cp1251")
        << QStringList{"db", "copy", "--to", "%Fa.mdb", "--cp1251"} << true << true << 2
        << "Параметр --cp1251 — только для db copy --from.";
    QTest::newRow("list without what")
        << QStringList{"list"} << true << true << 2 << "После list укажите, что вывести";
    QTest::newRow("print option to list")
        << QStringList{"list", "groups", "--dry-run"} << true << true << 2
        << "Параметр --dry-run не относится к команде list "
           "groups.";
}

void CliTest::errors() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, settings);
    QFETCH(bool, database);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestFolder folder;
    folder.addPictures();
    if (settings)
        folder.addSettings();
    if (database)
        folder.addDatabase();
    const Untouched untouched{folder};
    const Result result =
        runCli(withFolder(arguments, folder.appdir()) + QStringList{"--folder", folder.appdir()});
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(message.replace("%F", folder.appdir())), qPrintable(result.err));
    QVERIFY2(!result.err.contains("secret"), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    untouched.verify();
}

void CliTest::choices_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("envelopes");

    QTest::newRow("none ticked: the first line, the current profile's list")
        << QString() << QStringList{} << QStringList{"Иванов Иван Иванович\tКонверт DL"};
    QTest::newRow("ticked, profiles in the order given")
        << "update `table` set galka=1"
        << QStringList{"--profile", "Конверт C6", "--profile", "Конверт DL"}
        << QStringList{"Иванов Иван Иванович\tКонверт C6", "Иванов Иван Иванович\tКонверт DL",
                       "Петрова Мария Сергеевна\tКонверт C6",
                       "Петрова Мария Сергеевна\tКонверт DL"};
    QTest::newRow("named") << QString() << QStringList{"--recipient", "петрова мария сергеевна"}
                           << QStringList{"Петрова Мария Сергеевна\tКонверт DL"};
    QTest::newRow("ticked only, none ticked")
        << QString() << QStringList{"--ticked"} << QStringList{};
}

void CliTest::choices() {
    QFETCH(QString, change);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, envelopes);

    TestFolder folder;
    addShipped(folder);
    if (!change.isEmpty())
        folder.execute(change);
    const Untouched untouched{folder};
    const Result result =
        runCli(QStringList{"print", "--dry-run", "--folder", folder.appdir()} + arguments);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.split('\n', Qt::SkipEmptyParts), envelopes);
    untouched.verify();
}

void CliTest::lists_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("profiles") << QStringList{"profiles"}
                              << QStringList{"Конверт DL", "Конверт C5", "Конверт C6",
                                             "Ф119 лицевая сторона", "Ф119 оборотная сторона"};
    QTest::newRow("groups") << QStringList{"groups"} << QStringList{"Партнёры", "Архив"};
    QTest::newRow("recipients") << QStringList{"recipients"}
                                << QStringList{"Иванов Иван Иванович", "Петрова Мария Сергеевна"};
    QTest::newRow("recipients of a group")
        << QStringList{"recipients", "--group", "Архив"} << QStringList{"Петрова Мария Сергеевна"};
}

void CliTest::lists() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);

    TestFolder folder;
    addShipped(folder);
    folder.execute("insert into `groups` (pname, `check`) values ('Партнёры', 1), ('Архив', 0)");
    folder.execute("update `table` set `groups`='Архив' where name like 'Петрова%'");
    const Result result =
        runCli(QStringList{"list"} + arguments + QStringList{"--folder", folder.appdir()});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, names.join('\n') + '\n');
    QCOMPARE(result.err, QString());
}

void CliTest::helpNamesEveryCommandAndOption() {
    const Result result = runCli({"--help"});
    QCOMPARE(result.status, 0);
    for (const char* word :
         {"print",           "list profiles", "list groups",  "list recipients", "--folder",
          "--profile",       "--ticked",      "--group",      "--recipient",     "--printer",
          "--pdf ",          "--pdf-folder",  "--paper",      "--wait",          "--one-job",
          "--dry-run",       "--help",        "import ФАЙЛ",  "export ФАЙЛ",     "--senders",
          "--format",        "--map",         "--duplicates", "--encoding",      "Примеры:",
          "db copy",         "--to",          "--from",       "--replace",       "--cp1251",
          "Microsoft Access"})
        QVERIFY2(result.out.contains(QString::fromUtf8(word)), word);
}

// A card has no header row: --help names the columns --map takes for cards.
void CliTest::helpNamesTheCardColumns() {
    const Result result = runCli({"--help"});
    QCOMPARE(result.status, 0);
    QVERIFY(
        result.out.simplified().contains("У карточек vCard столбцы: " + vCardColumns().join(", ")));
}

void CliTest::pdfFileAndFolder_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("pages");
    // --paper, and the pages' size in whole points as pdfinfo gives it (landscape).
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("pageSize");

    QTest::newRow("--pdf: one file, a page per envelope in print order")
        << "--pdf"
        << "out/Конверты.pdf"
        << "Конвертов сохранено в файл PDF: 2." << QStringList{"Конверты.pdf:1", "Конверты.pdf:2"}
        << ""
        << "842 x 595";
    QTest::newRow("--pdf --paper C6: the file's pages are C6")
        << "--pdf"
        << "out/Конверты.pdf"
        << "Конвертов сохранено в файл PDF: 2." << QStringList{"Конверты.pdf:1", "Конверты.pdf:2"}
        << "c6"
        << "459 x 323";
    QTest::newRow("--pdf-folder: a file per envelope")
        << "--pdf-folder"
        << "out"
        << "Конвертов сохранено в файлы PDF: 2."
        << QStringList{"Иванов Иван Иванович - Конверт C6 - 1.pdf:1",
                       "Петрова Мария Сергеевна - Конверт C6 - 2.pdf:1"}
        << ""
        << "842 x 595";
}

void CliTest::pdfFileAndFolder() {
    QFETCH(QString, option);
    QFETCH(QString, target);
    QFETCH(QString, notice);
    QFETCH(QStringList, pages);
    QFETCH(QString, paper);
    QFETCH(QString, pageSize);

    TestFolder folder;
    addShipped(folder);
    folder.execute("update `table` set galka=1");
    QTemporaryDir out;
    const Untouched untouched{folder};
    QStringList arguments{"print",      "--folder", folder.appdir(),     "--profile",
                          "Конверт C6", option,     out.filePath(target)};
    if (!paper.isEmpty())
        arguments << "--paper" << paper;
    const Result result = runCli(arguments);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains(notice), qPrintable(result.err));
    QStringList files;
    for (const QString& page : pages)
        if (!files.contains(page.section(':', 0, 0)))
            files.append(page.section(':', 0, 0));
    QCOMPARE(pdfFiles(out.filePath("out")), files);
    const QStringList recipients{"Иванову", "Петровой"};
    for (int i = 0; i < pages.size(); ++i) {
        const QString text = pdfText(out.filePath("out/" + pages[i].section(':', 0, 0)),
                                     pages[i].section(':', 1).toInt());
        QVERIFY2(text.contains(recipients[i]), qPrintable(text));
        const QString info =
            runTool("pdfinfo", {out.filePath("out/" + pages[i].section(':', 0, 0))});
        const QRegularExpressionMatch size =
            QRegularExpression(R"(Page size:\s+(\d+)(?:\.\d+)? x (\d+))").match(info);
        QCOMPARE(size.captured(1) + " x " + size.captured(2), pageSize);
    }
    untouched.verify();
}

namespace {

enum class Place { Fifo, FullDevice, Socket };

mode_t kindAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

bool make(Place place, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    switch (place) {
    case Place::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Place::FullDevice:
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    case Place::Socket:
        return makeSocket(path);
    }
    return false;
}

} // namespace

// A script writes through /dev/stdout or a named pipe: what stands there is written into and
// stays as it was; a full device says there is no room; a socket is refused.
void CliTest::outputIntoADeviceOrAFifo_data() {
    QTest::addColumn<QStringList>("arguments"); // %P: the place
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("begins");

    QTest::newRow("export into a FIFO")
        << QStringList{"export", "%P"} << int(Place::Fifo) << 0 << "Адреса записаны в файл «%P»."
        << Cp1251::get().encode(u"Имя;Кому;Куда;Индекс\r\n");
    QTest::newRow("print --pdf into a FIFO")
        << QStringList{"print", "--pdf", "%P", "--profile", "Конверт C6"} << int(Place::Fifo) << 0
        << "Конвертов сохранено в файл PDF: 1." << QByteArray("%PDF-");
    QTest::newRow("export into a full device")
        << QStringList{"export", "%P"} << int(Place::FullDevice) << 1
        << "Не удалось записать файл «%P»: нет места на устройстве." << QByteArray();
    QTest::newRow("export onto a socket")
        << QStringList{"export", "%P"} << int(Place::Socket) << 1
        << "Нельзя записать файл «%P»: на его месте сокет." << QByteArray();
    QTest::newRow("print --pdf onto a socket")
        << QStringList{"print", "--pdf", "%P"} << int(Place::Socket) << 1
        << "Нельзя записать файл «%P»: на его месте сокет." << QByteArray();
}

void CliTest::outputIntoADeviceOrAFifo() {
    QFETCH(QStringList, arguments);
    QFETCH(int, place);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, begins);
    if (Place(place) == Place::FullDevice && ::geteuid() != 0)
        QSKIP("Only root makes device nodes");

    TestFolder folder;
    addShipped(folder);
    const Untouched untouched{folder};
    QTemporaryDir out;
    const QString path = out.filePath("вывод");
    QVERIFY(make(Place(place), path));
    const mode_t kind = kindAt(path);
    arguments.replaceInStrings("%P", path);

    // A reader of the FIFO from the start, so that the program's writing finds one; what
    // arrives is read as it comes, however much it is.
    const int reader = Place(place) == Place::Fifo ? ::open(QFile::encodeName(path).constData(),
                                                            O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                                   : -1;
    QByteArray received;
    const auto drain = [&] {
        char chunk[65536];
        ssize_t n = 0;
        while (reader >= 0 && (n = ::read(reader, chunk, sizeof chunk)) > 0)
            received.append(chunk, qsizetype(n));
    };
    QProcess process;
    process.start(QStringLiteral(ENVALO_CLI), arguments + QStringList{"--folder", folder.appdir()});
    QVERIFY(process.waitForStarted());
    while (process.state() != QProcess::NotRunning) {
        drain();
        process.waitForFinished(20);
    }
    drain();
    if (reader >= 0)
        ::close(reader);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    QVERIFY2(err.contains(message.replace("%P", path)), qPrintable(err));
    QVERIFY2(received.startsWith(begins), received.left(80).constData());
    if (received.startsWith("%PDF"))
        QVERIFY(received.trimmed().endsWith("%%EOF"));
    QCOMPARE(kindAt(path), kind);
    QCOMPARE(QDir(out.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"вывод"});
    untouched.verify();
}

void CliTest::samePageAsTheWindow() {
    TestProgram window;
    addShipped(window.folder);
    QTemporaryDir out;
    const Result result =
        runCli({"print", "--folder", window.folder.appdir(), "--pdf-folder", out.filePath("cli")});
    QCOMPARE(result.status, 0);

    // The windowed program on the same folder, on a machine without a print queue.
    window.start();
    window.runDeferredStep();
    MainWindow& mainWindow = window.mainWindow();
    mainWindow.setPageOutput(std::make_unique<PageOutput>(window.messages, window.folder.appdir(),
                                                          PrintDestination::intoFolder()));
    mainWindow.pageOutput().setFilesFolder(out.filePath("window"));
    mainWindow.pageOutput().checkprinter({mainWindow.scrDpiX(), mainWindow.scrDpiY()});
    control<QToolButton>(mainWindow, "ToolButton1")->click();

    const QStringList cli = pdfFiles(out.filePath("cli"));
    QCOMPARE(cli, QStringList{"Иванов Иван Иванович - Конверт DL - 1.pdf"});
    QCOMPARE(pdfFiles(out.filePath("window")), cli);
    const QImage fromCli = renderPage(out.filePath("cli/" + cli[0]), out.filePath("cli"));
    const QImage fromWindow = renderPage(out.filePath("window/" + cli[0]), out.filePath("window"));
    QVERIFY(inked(fromCli));
    QCOMPARE(fromCli, fromWindow);
}

// Files larger than the process may write fail as on a full disk, without a disk to fill:
// the size limit is below a page's file.
void CliTest::filesThatCannotBeWrittenStopTheRun() {
    TestFolder folder;
    addShipped(folder);
    folder.execute("update `table` set galka=1");
    QTemporaryDir out;
    const QString files = out.filePath("out");
    QProcess process;
    process.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(ENVALO_CLI),
                  {"print", "--folder", folder.appdir(), "--profile", "Конверт DL", "--profile",
                   "Конверт C6", "--pdf-folder", files});
    QVERIFY(process.waitForFinished(120000));
    const QString err = withoutMisfits(QString::fromUtf8(process.readAllStandardError()));
    QCOMPARE(process.exitCode(), 1);
    const QString first =
        QDir::toNativeSeparators(files + "/Иванов Иван Иванович - Конверт DL - 1.pdf");
    QCOMPARE(err.trimmed(),
             QStringLiteral("Не удалось записать файл «%1»: файл больше, чем разрешено системой. "
                            "Печать остановлена; в папке «%2» готовых файлов с конвертами: 0.\n"
                            "Не напечатано конвертов: 4 из 4.")
                 .arg(first, QDir::toNativeSeparators(files)));
    QCOMPARE(QDir(files).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// However a run into a file per envelope ends, killed in the middle, every PDF file in the
// folder opens; the next run removes the temporaries the killed ones left.
void CliTest::killedMidRunLeavesOnlyCompleteFiles() {
    TestFolder folder;
    addShipped(folder);
    // Enough envelopes that a kill finds the run under way.
    folder.execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                   "insert into `table` (name, komy, kyda, intyda, galka) "
                   "select 'Получатель ' || i, 'Получателю ' || i, 'ул. Мира, ' || i, 300000, 1 "
                   "from n");
    QTemporaryDir out;
    const QString files = out.filePath("PDF");
    int killed = 0;
    int leftBehind = 0;
    // Each run is killed once this many more files are in place.
    for (const int wanted : {1, 30, PdfPages::batchPages, PdfPages::batchPages + 1, 150}) {
        const qsizetype before = pdfFiles(files).size();
        QProcess run;
        run.start(QStringLiteral(ENVALO_CLI), {"print", "--folder", folder.appdir(), "--ticked",
                                               "--profile", "Конверт DL", "--pdf-folder", files});
        QVERIFY(run.waitForStarted());
        while (run.state() == QProcess::Running && pdfFiles(files).size() < before + wanted)
            run.waitForFinished(5);
        run.kill();
        QVERIFY(run.waitForFinished());
        killed += run.exitStatus() == QProcess::CrashExit ? 1 : 0;
        const QStringList pdfs = pdfFiles(files);
        QVERIFY(pdfs.size() >= before + wanted);
        for (const QString& pdf : pdfs)
            QVERIFY2(isCompletePdf(files + '/' + pdf), qPrintable(pdf));
        leftBehind += int(hiddenFiles(files).size());
    }
    // What the kills found: the test holds whatever they struck.
    qInfo("%d of 5 runs killed under way; %d temporaries left behind", killed, leftBehind);
    QVERIFY(killed > 0);

    const qsizetype before = pdfFiles(files).size();
    const Result result = runCli({"print", "--folder", folder.appdir(), "--recipient",
                                  "Иванов Иван Иванович", "--pdf-folder", files});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains("Конвертов сохранено в файлы PDF: 1."), qPrintable(result.err));
    QVERIFY(QFileInfo::exists(files + "/Иванов Иван Иванович - Конверт DL - 1.pdf"));
    QCOMPARE(pdfFiles(files).size(), before + 1);
    QCOMPARE(hiddenFiles(files), QStringList());
}

void CliTest::aQueueThatRefusesNamesEveryEnvelope_data() {
    QTest::addColumn<bool>("oneJob");
    QTest::addColumn<int>("refusals");
    // Ticked recipients printed, each in both profiles; 0: Иванов alone, named.
    QTest::addColumn<int>("recipients");
    QTest::newRow("a job per envelope") << false << 2 << 0;
    QTest::newRow("--one-job: the one job refused") << true << 1 << 0;
    QTest::newRow("a job per envelope, more envelopes than a batch: each named")
        << false << 18 << 9;
}

// Every envelope a queue refuses is told, and which it was; the run fails.
void CliTest::aQueueThatRefusesNamesEveryEnvelope() {
    QFETCH(bool, oneJob);
    QFETCH(int, refusals);
    QFETCH(int, recipients);
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        QSKIP("No isolated CUPS: scripts/test.sh starts one and sets CUPS_SERVER.");
    const DiscardingQueue discarding(QStringLiteral("REFUSING"));
    const QString& queue = discarding.name;
    runTool("cupsreject", {queue});
    TestFolder folder;
    addShipped(folder);
    QStringList names{"Иванов Иван Иванович"};
    QStringList arguments{"print", "--folder", folder.appdir()};
    if (recipients == 0) {
        arguments << "--recipient" << names.first();
    } else {
        names.clear();
        folder.execute("update `table` set galka=0");
        for (int i = 1; i <= recipients; ++i) {
            names.append(QStringLiteral("Получатель %1").arg(i));
            folder.execute(QStringLiteral("insert into `table` (name, komy, kyda, intyda, galka) "
                                          "values ('%1', 'Получателю', 'ул. Мира, 1', 300000, 1)")
                               .arg(names.last()));
        }
        arguments << "--ticked";
    }
    arguments << "--profile"
              << "Конверт DL"
              << "--profile"
              << "Конверт C6"
              << "--printer" << queue;
    if (oneJob)
        arguments << "--one-job";
    const Result result = runCli(arguments);
    QCOMPARE(result.status, 1);
    const qsizetype envelopes = names.size() * 2;
    const QString refused = QStringLiteral("Принтер «%1» не принял документ.\n").arg(queue);
    QString notTaken;
    for (const QString& name : names)
        notTaken += QStringLiteral("Не принят: %1, профиль «Конверт DL».\n"
                                   "Не принят: %1, профиль «Конверт C6».\n")
                        .arg(name);
    QCOMPARE(withoutMisfits(result.err),
             refused.repeated(refusals) +
                 QStringLiteral("Очередь печати «%1» приняла конвертов: 0 из %2.\n")
                     .arg(queue)
                     .arg(envelopes) +
                 QStringLiteral("Не напечатано конвертов: %1 из %1.\n").arg(envelopes) + notTaken);
}

// A paused queue (a slow printer) takes 20 jobs (the private spooler's MaxJobsPerPrinter):
// the run says that it waits, and once the queue goes on every envelope is sent.
void CliTest::aFullQueueIsWaitedFor() {
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        QSKIP("No isolated CUPS: scripts/test.sh starts one and sets CUPS_SERVER.");
    const PausedQueue paused;
    const QString& queue = paused.name;
    TestFolder folder;
    addShipped(folder);
    folder.execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 25) "
                   "insert into `table` (name, komy, kyda, intyda, galka) "
                   "select 'Получатель ' || i, 'Получателю ' || i, 'ул. Мира, ' || i, 300000, 1 "
                   "from n");
    QProcess run;
    run.start(QStringLiteral(ENVALO_CLI),
              {"print", "--folder", folder.appdir(), "--ticked", "--profile", "Конверт DL",
               "--profile", "Конверт C6", "--printer", queue});
    QVERIFY(run.waitForStarted());
    const QString waiting =
        QStringLiteral("Очередь печати «%1» заполнена: ожидание, пока принтер напечатает "
                       "отправленные конверты.\n")
            .arg(queue);
    QByteArray err;
    while (!QString::fromUtf8(err).contains(waiting) && run.state() == QProcess::Running) {
        run.waitForReadyRead(1000);
        err += run.readAllStandardError();
    }
    QVERIFY2(QString::fromUtf8(err).startsWith(waiting), err.constData());
    QVERIFY(resumeQueue(queue));
    QVERIFY(run.waitForFinished(120000));
    err += run.readAllStandardError();
    QCOMPARE(run.exitCode(), 0);
    // Told once for each envelope held back, and how many the queue accepted in the end.
    QCOMPARE(QString::fromUtf8(err).remove(waiting),
             QStringLiteral("Очередь печати «%1» приняла конвертов: 50 из 50.\n").arg(queue));
    const QStringList completed =
        runTool("lpstat", {"-W", "completed", "-o", queue}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(completed.size(), 50);
}

void CliTest::waitReportsEachJobsEnd_data() {
    // How the first job is removed elsewhere while the paused queue holds it; none: the
    // queue prints every job.
    QTest::addColumn<QStringList>("removal");
    // What the run says of the jobs' ends (%1: the recipient).
    QTest::addColumn<QString>("fates");
    QTest::newRow("the queue prints every job: all printed, exit 0")
        << QStringList() << "Напечатаны все принятые очередью конверты: 2.\n";
    QTest::newRow("a job cancelled elsewhere: named, exit 1")
        << QStringList{"cancel"}
        << "Задание отменено: %1, профиль «Конверт DL».\n"
           "Напечатано конвертов: 1 из 2 принятых очередью.\n";
}

// --wait waits until the queue has finished the run's jobs, then says how they ended. A job
// is removed while the paused queue holds it, once the run says it waits.
void CliTest::waitReportsEachJobsEnd() {
    QFETCH(QStringList, removal);
    QFETCH(QString, fates);
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        QSKIP("No isolated CUPS: scripts/test.sh starts one and sets CUPS_SERVER.");
    const bool removes = !removal.isEmpty();
    std::optional<PausedQueue> paused;
    if (removes)
        paused.emplace();
    // cups-pdf's queue, whose files the spooled jobs remove; or a paused one that discards.
    const QString queue = removes ? paused->name : QStringLiteral("PDF");
    SpooledJobs jobs(removes ? 0 : 2);
    const QString recipient = jobs.token();
    TestFolder folder;
    addShipped(folder);
    folder.execute(QStringLiteral("insert into `table` (name, komy, kyda, intyda, galka) "
                                  "values ('%1', 'Получателю', 'ул. Мира, 1', 300000, 0)")
                       .arg(recipient));
    QProcess run;
    run.start(QStringLiteral(ENVALO_CLI),
              {"print", "--folder", folder.appdir(), "--recipient", recipient, "--profile",
               "Конверт DL", "--profile", "Конверт C6", "--printer", queue, "--wait"});
    QVERIFY(run.waitForStarted());
    const QString accepted =
        QStringLiteral("Очередь печати «%1» приняла конвертов: 2 из 2.\n").arg(queue);
    const QString waiting =
        QStringLiteral("Ожидание, пока очередь печати «%1» выполнит задания этой печати: 2.\n")
            .arg(queue);
    QByteArray err;
    if (removes) {
        while (!QString::fromUtf8(err).contains(waiting) && run.state() == QProcess::Running) {
            run.waitForReadyRead(1000);
            err += run.readAllStandardError();
        }
        QCOMPARE(QString::fromUtf8(err), accepted + waiting);
        // The run's jobs in the order sent: the first is the envelope in «Конверт DL».
        QStringList held = runTool("lpstat", {"-o", queue}).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(held.size(), 2);
        // By job number: «Q-99» is sent before «Q-100».
        std::sort(held.begin(), held.end(), [](const QString& a, const QString& b) {
            return a.section(' ', 0, 0).section('-', -1).toInt() <
                   b.section(' ', 0, 0).section('-', -1).toInt();
        });
        runTool(removal.first(), removal.mid(1) << held.first().section(' ', 0, 0));
        QVERIFY(resumeQueue(queue));
    }
    QVERIFY(run.waitForFinished(120000));
    err += run.readAllStandardError();
    // Whether a run into the printing queue had to wait depends on how fast it printed.
    const QString said = QString::fromUtf8(err).remove(waiting);
    QCOMPARE(said, accepted + QString(fates).replace("%1", recipient));
    QCOMPARE(run.exitCode(), removes ? 1 : 0);
    // Every job complete when the run ended: none left in the queue.
    if (!removes)
        QCOMPARE(jobs.waitForAll(0).size(), 2);
}

void CliTest::theUsersDefaultPaperIsThePage_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("PageSize, the PPD's name") << "PageSize=EnvDL";
    QTest::newRow("media, the PPD's name") << "media=EnvDL";
    QTest::newRow("media, the PWG name") << "media=iso_dl_110x220mm";
}

// The user's own default paper for a queue (~/.cups/lpoptions, as lpoptions -p Q -o writes it)
// is the page: cups-pdf's queue, A4 by its PPD, gets a DL envelope's paper. libcups looks a
// paper up by its PWG name only, so a PPD's name once gave the queue's first paper (Letter)
// or its default.
void CliTest::theUsersDefaultPaperIsThePage() {
    QFETCH(QString, option);
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        QSKIP("No isolated CUPS: scripts/test.sh starts one and sets CUPS_SERVER.");
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(".cups"));
    QFile lpoptions(home.filePath(".cups/lpoptions"));
    QVERIFY(lpoptions.open(QIODevice::WriteOnly));
    lpoptions.write(QStringLiteral("Dest PDF %1\n").arg(option).toUtf8());
    lpoptions.close();
    SpooledJobs jobs(1);
    TestFolder folder;
    addShipped(folder);
    folder.execute(QStringLiteral("insert into `table` (name, komy, kyda, intyda, galka) "
                                  "values ('%1', 'Получателю', 'ул. Мира, 1', 300000, 0)")
                       .arg(jobs.token()));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(ENVALO_CLI),
              {"print", "--folder", folder.appdir(), "--recipient", jobs.token(), "--profile",
               "Конверт DL", "--printer", "PDF", "--wait"});
    QVERIFY(run.waitForFinished(120000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(run.exitCode() == 0, qPrintable(err));
    const QMap<int, QString> done = jobs.waitForAll();
    QCOMPARE(done.size(), 1);
    // DL, 110 × 220 mm, upright.
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size: +([\d.]+) x ([\d.]+) pts)")
            .match(runTool("pdfinfo", {done.first()}));
    QVERIFY(size.hasMatch());
    QVERIFY2(qAbs(size.captured(1).toDouble() - 311.8) < 1.5 &&
                 qAbs(size.captured(2).toDouble() - 623.6) < 1.5,
             qPrintable(size.captured(0)));
}

// --one-job: the whole run reaches the queue as one job.
void CliTest::oneJobForTheWholeRun() {
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        QSKIP("No isolated CUPS: scripts/test.sh starts one and sets CUPS_SERVER.");
    const DiscardingQueue discarding(QStringLiteral("ONEJOB"));
    const QString& queue = discarding.name;
    TestFolder folder;
    addShipped(folder);
    folder.execute("update `table` set galka=1");
    const Result result =
        runCli({"print", "--folder", folder.appdir(), "--ticked", "--profile", "Конверт DL",
                "--profile", "Конверт C6", "--printer", queue, "--one-job"});
    QCOMPARE(result.status, 0);
    // Every envelope of the one job accepted, under its number.
    const QRegularExpression accepted(
        QStringLiteral("^Очередь печати «%1» приняла конвертов: (\\d+) из \\1\\.\n$").arg(queue));
    QVERIFY2(accepted.match(withoutMisfits(result.err)).hasMatch(), qPrintable(result.err));
    QDeadlineTimer deadline(60000);
    QStringList completed;
    while (completed.isEmpty() && !deadline.hasExpired()) {
        completed =
            runTool("lpstat", {"-W", "completed", "-o", queue}).split('\n', Qt::SkipEmptyParts);
        if (completed.isEmpty())
            QTest::qWait(100);
    }
    QCOMPARE(completed.size(), 1);
    QVERIFY(runTool("lpstat", {"-o", queue}).trimmed().isEmpty());
}

void CliTest::import_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("listed");

    const QString map = "name=Фамилия;komy=Кому;kyda=Улица,Город;index=Почта";
    QTest::newRow("CSV by column names, skipping a name the book has")
        << officeCsv << QString() << QStringList{"--map", map}
        << "Добавлено: 2, обновлено: 0, пропущено: 1.\n"
           "строка 3: «Иванов Иван Иванович» уже есть в адресной книге\n"
           "Без индекса — допишите (1):\n  Без индекса\n"
        << QStringList{"Без индекса", "Иванов Иван Иванович", "Петрова Мария Сергеевна",
                       "Сидоров Пётр"};
    QTest::newRow("the last import's mapping of a file with the same columns, updating")
        << officeCsv
        << "importmap=" + ColumnMapping::fromText("name=0;komy=1;kyda=2,3;index=4")
                              .rememberedText(readCsv(officeCsv, detectCsvFormat(officeCsv)))
        << QStringList{"--duplicates", "update"}
        << "Столбцы выбраны, как при прошлом импорте файла с теми же столбцами: имя — "
           "«Фамилия»; кому — «Кому»; куда — «Улица», «Город»; индекс — «Почта».\n"
           "Добавлено: 2, обновлено: 1, пропущено: 0.\nБез индекса — допишите (1):\n"
           "  Без индекса\n"
        << QStringList{"Без индекса", "Иванов Иван Иванович", "Петрова Мария Сергеевна",
                       "Сидоров Пётр"};
    QTest::newRow("numbered, into a new group")
        << officeCsv << QString()
        << QStringList{"--map", "name=0;kyda=2;index=4", "--duplicates", "number", "--group",
                       "Импорт"}
        << "Добавлено: 3, обновлено: 0, пропущено: 0.\nБез индекса — допишите (1):\n"
           "  Без индекса\n"
        << QStringList{"Без индекса", "Иванов Иван Иванович (2)", "Сидоров Пётр"};
    QTest::newRow("vCard, guessed")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Зайцева Анна\r\n"
                      "ADR:;;ул. Мира, 5;Тула;;300000;\r\nEND:VCARD\r\n")
        << QString() << QStringList{}
        << "Столбцы распознаны по их названиям: имя — «Полное имя»; кому — «Полное имя»; куда — "
           "«Улица», «Город», «Регион», «Страна»; индекс — «Индекс».\n"
           "Добавлено: 1, обновлено: 0, пропущено: 0.\n"
        << QStringList{"Зайцева Анна", "Иванов Иван Иванович", "Петрова Мария Сергеевна"};
    QFile workbook(QStringLiteral(ENVALO_WORKBOOKS_DIR "/addresses.xlsx"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    QTest::newRow("a workbook's second sheet by --sheet, guessed")
        << workbook.readAll() << QString() << QStringList{"--sheet", "Партнёры"}
        << "Адреса взяты с листа «Партнёры».\n"
           "Столбцы распознаны по их названиям: имя — «Имя»; куда — «Куда»; индекс — «Индекс».\n"
           "Добавлено: 1, обновлено: 0, пропущено: 0.\n"
        << QStringList{"Иванов Иван Иванович", "Петрова Мария Сергеевна", "Сидоров Сергей"};
}

void CliTest::import() {
    QFETCH(QByteArray, file);
    QFETCH(QString, option);
    QFETCH(QStringList, arguments);
    QFETCH(QString, report);
    QFETCH(QStringList, listed);

    TestFolder folder;
    addShipped(folder);
    // The current profile is not the first: a new recipient gets the first, as in the window.
    folder.writeSettings(folder.settingsBytes().replace(
        "[option]\r\n", "[option]\r\nprofile=" + Cp1251::get().encode(QString("Конверт C6")) +
                            "\r\n" + option.toUtf8() + "\r\n"));
    QTemporaryDir files;
    const QString path = files.filePath(file.startsWith("BEGIN") ? "in.vcf" : "in.csv");
    QFile in(path);
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(file) == file.size());
    in.close();
    const QByteArray settings = folder.settingsBytes();

    const Result result =
        runCli(QStringList{"import", path, "--folder", folder.appdir()} + arguments);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, report);
    const QStringList group =
        arguments.contains("--group") ? QStringList{"--group", arguments.last()} : QStringList{};
    const Result list =
        runCli(QStringList{"list", "recipients", "--folder", folder.appdir()} + group);
    QCOMPARE(list.out, listed.join('\n') + '\n');
    QCOMPARE(folder.column("select distinct profile from `table` where id > 2"),
             QVariantList{"Конверт DL"});
    QCOMPARE(folder.settingsBytes(), settings);
    QVERIFY(!QFile::exists(folder.file(".envalo.lock")));
}

void CliTest::importAndExportLeaveTheFolder_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QStringList import{"import", "%Tin.csv"};
    QTest::newRow("dry run: the report, the book byte for byte as it was")
        << officeCsv
        << import + QStringList{"--map", "name=0;index=4", "--duplicates", "update", "--dry-run"}
        << false << 0
        << "Пробный импорт: адресная книга не изменена.\n"
           "Добавлено: 1, обновлено: 1, пропущено: 1.\nстрока 4: нет адреса";
    QTest::newRow("a header row alone")
        << Cp1251::get().encode(u"Имя;Кому;Куда;Индекс\r\n") << import << false << 1
        << "В файле «%Tin.csv» нет ни одной строки с адресом, только названия столбцов: "
           "импортировать нечего.";
    QTest::newRow("an empty file")
        << QByteArray() << import << false << 1 << "Файл «%Tin.csv» пуст: импортировать нечего.";
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << import << false
                               << 1 << "— не текстовый файл (похоже, это";
    QTest::newRow("unknown format") << officeCsv << import + QStringList{"--format", "xls"} << false
                                    << 2 << "Параметр --format принимает csv, vcard, а не «xls».";
    QTest::newRow("--sheet on a CSV file")
        << officeCsv << import + QStringList{"--sheet", "2"} << false << 2
        << "Параметр --sheet — только для книг Excel и LibreOffice (.xlsx, .xls, .ods), а "
           "«%Tin.csv» — файл CSV.";
    QFile workbook(QStringLiteral(ENVALO_WORKBOOKS_DIR "/addresses.ods"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    const QByteArray calc = workbook.readAll();
    QTest::newRow("--format with a workbook")
        << calc << import + QStringList{"--format", "csv"} << false << 2
        << "Файл «%Tin.csv» — книга Excel или LibreOffice, а не CSV: книги узнаются по "
           "содержимому, --format для них не нужен.";
    QTest::newRow("a sheet the workbook lacks")
        << calc << import + QStringList{"--sheet", "4"} << false << 2
        << "В книге «%Tin.csv» нет листа «4». Листы книги: «Адреса», «Партнёры» (можно указать "
           "и номер листа, с 1).";
    QTest::newRow("no index column: every record listed to be completed")
        << officeCsv << import + QStringList{"--map", "name=Фамилия;kyda=Улица", "--dry-run"}
        << false << 0
        << "строка 3: «Иванов Иван Иванович» уже есть в адресной книге\n"
           "Без индекса — допишите (2):\n  Сидоров Пётр\n  Без индекса";
    QTest::newRow("a name whose «Кому» stays in the nominative")
        << QStringLiteral("Фамилия;Имя;Отчество;Улица;Индекс\r\n"
                          "Кузнецова;Анна;Викторовна;ул. Мира, 1;300000\r\n"
                          "Ким;Саша;;ул. Мира, 2;300000\r\n")
               .toUtf8()
        << import + QStringList{"--dry-run"} << false << 0
        << "Добавлено: 2, обновлено: 0, пропущено: 0.\n"
           "«Кому» не в дательном падеже — проверьте (1):\n  Ким Саша";
    QTest::newRow("no name column, the file's columns shown")
        << QByteArray("A;B\r\nx;1\r\n") << import << false << 2
        << "Непонятно, в каком столбце файла с именем получателя: "
           "укажите через --map, например --map \"name=Имя;kyda=Улица,Город;index=Индекс\".\n"
           "Столбцы файла:\n  0 — A\n  1 — B\n";
    QTest::newRow("--header no: a first row that looks like names is a record")
        << QByteArray("Иванов;Москва\r\nПетров;ул. Мира, 1\r\n")
        << import + QStringList{"--header", "no", "--map", "name=0;kyda=1", "--dry-run"} << false
        << 0 << "Добавлено: 2, обновлено: 0, пропущено: 0.";
    QTest::newRow("a column the file lacks")
        << officeCsv << import + QStringList{"--map", "name=Имя;index=Почта"} << false << 2
        << "--map: Столбца «Имя» в файле нет.";
    QTest::newRow("a group of senders")
        << officeCsv << import + QStringList{"--senders", "--group", "Импорт"} << false << 2
        << "Параметр --group не относится к отправителям";
    QTest::newRow("an export option")
        << officeCsv << import + QStringList{"--encoding", "utf-8"} << false << 2
        << "Параметр --encoding не относится к команде import.";
    QTest::newRow("the folder open in the windowed program")
        << officeCsv << import + QStringList{"--map", "name=0;index=4"} << true << 1
        << "открыта в программе «Печать конвертов»: закройте программу, прежде чем "
           "импортировать адреса.";
    QTest::newRow("export where a folder is")
        << QByteArray() << QStringList{"export", "%Fimages"} << false << 1
        << "Нельзя записать файл «%Fimages»: на его месте папка.";
    QTest::newRow("export into a file's place")
        << QByteArray() << QStringList{"export", "%Fenvalo.ini/out.csv"} << false << 1
        << "«%Fenvalo.ini» не является папкой.";
    QTest::newRow("export of an unknown group")
        << QByteArray() << QStringList{"export", "%Tout.csv", "--group", "Соседи"} << false << 1
        << "Группа «Соседи» не найдена в базе данных адресов.";
    QTest::newRow("export of ticked senders: senders have no ticks")
        << QByteArray() << QStringList{"export", "%Tout.csv", "--senders", "--ticked"} << false << 2
        << "Параметр --ticked не относится к отправителям: у них нет ни групп, ни отметок.";
    QTest::newRow("export of the ticked, none ticked")
        << QByteArray() << QStringList{"export", "%Tout.csv", "--ticked"} << false << 0
        << "Отмеченных получателей нет: файл не записан.";
    const QString noEncoding = "Параметр --encoding — только для файлов CSV: книга Excel хранит "
                               "любой текст, кодировку ей не выбирают.";
    QTest::newRow("--encoding for a workbook by its suffix")
        << QByteArray() << QStringList{"export", "%Tout.xlsx", "--encoding", "utf-8"} << false << 2
        << noEncoding;
    QTest::newRow("--encoding for a workbook by --format")
        << QByteArray()
        << QStringList{"export", "%Tout.csv", "--format", "xlsx", "--encoding", "cp1251"} << false
        << 2 << noEncoding;
}

void CliTest::importAndExportLeaveTheFolder() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(bool, locked);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestFolder folder;
    addShipped(folder);
    QTemporaryDir files;
    const QString in = files.filePath("in.csv");
    QFile input(in);
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write(file) == file.size());
    input.close();
    QLockFile lock(folder.file(".envalo.lock"));
    if (locked)
        QVERIFY(lock.tryLock(0));
    const Untouched untouched{folder};
    const Result result = runCli(withFolder(arguments, folder.appdir(), files.path() + '/') +
                                 QStringList{"--folder", folder.appdir()});
    QCOMPARE(result.status, status);
    message.replace("%F", folder.appdir()).replace("%T", files.path() + '/');
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFile::exists(files.filePath("out.csv")));
    QVERIFY(!QFile::exists(files.filePath("out.xlsx")));
    untouched.verify();
}

void CliTest::exportThenImportGivesTheSameRecords_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("senders");

    QTest::newRow("spreadsheet CSV") << QStringList{"out.csv"} << false;
    QTest::newRow("UTF-8 CSV") << QStringList{"out.csv", "--encoding", "utf-8"} << false;
    QTest::newRow("vCard by its suffix") << QStringList{"out.vcf"} << false;
    QTest::newRow("senders, vCard")
        << QStringList{"out.txt", "--format", "vcard", "--senders"} << true;
    QTest::newRow("Excel workbook by its suffix") << QStringList{"out.xlsx"} << false;
    QTest::newRow("senders, Excel workbook")
        << QStringList{"out.bin", "--format", "xlsx", "--senders"} << true;
}

void CliTest::exportThenImportGivesTheSameRecords() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, senders);

    TestFolder source;
    addShipped(source);
    const Untouched untouched{source};
    QTemporaryDir files;
    const QString file = files.filePath(arguments.takeFirst());
    const Result exported =
        runCli(QStringList{"export", file, "--folder", source.appdir()} + arguments);
    QCOMPARE(exported.status, 0);
    untouched.verify();

    TestFolder target;
    target.addSettings();
    target.addDatabaseFromScript(TestFolder::shippedSchema());
    const Result imported = runCli(QStringList{"import", file, "--folder", target.appdir()} +
                                   (senders ? QStringList{"--senders"} : QStringList{}));
    QCOMPARE(imported.status, 0);
    QCOMPARE(records(target, senders), records(source, senders));
}

void CliTest::exportToAWorkbook_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("by its suffix") << QStringList{"out.xlsx"};
    QTest::newRow("by --format, senders")
        << QStringList{"out.txt", "--format", "xlsx", "--senders"};
}

// An Excel workbook: a zip of the sheet's parts. Its cells are checked in the core's tests.
void CliTest::exportToAWorkbook() {
    QFETCH(QStringList, arguments);
    TestFolder source;
    addShipped(source);
    const Untouched untouched{source};
    QTemporaryDir files;
    const QString file = files.filePath(arguments.takeFirst());
    const Result exported =
        runCli(QStringList{"export", file, "--folder", source.appdir()} + arguments);
    QCOMPARE(exported.status, 0);
    QCOMPARE(exported.err, QStringLiteral("Адреса записаны в файл «%1».\n").arg(file));
    untouched.verify();
    QFile workbook(file);
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    const QByteArray bytes = workbook.readAll();
    QVERIFY(bytes.startsWith(QByteArray("PK\x03\x04", 4)));
    QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));
    QVERIFY(bytes.contains("xl/sharedStrings.xml"));
}

// --database names a server's address book: import fills it, list reads it, and the
// folder's own file stays as it was.
void CliTest::anAddressBookOnTheServer() {
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    TestFolder folder;
    addShipped(folder);
    const Untouched untouched{folder};
    QTemporaryDir files;
    QFile in(files.filePath("in.csv"));
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(officeCsv) == officeCsv.size());
    in.close();
    const QStringList onServer{"--folder", folder.appdir(), "--database", server.text()};
    const Result imported =
        runCli(QStringList{"import", in.fileName(), "--map", "name=0;kyda=2;index=4"} + onServer);
    QCOMPARE(imported.status, 0);
    // The row without an index comes in too, to be completed.
    QVERIFY2(imported.err.startsWith("Добавлено: 3,"), qPrintable(imported.err));
    const Result listed = runCli(QStringList{"list", "recipients"} + onServer);
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out.split('\n', Qt::SkipEmptyParts).size(), 3);
    untouched.verify();
}

void CliTest::copyAddressBook_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The folder's recipients once the run ended.
    QTest::addColumn<QStringList>("folderHolds");

    const QStringList shipped{"Иванов Иван Иванович", "Петрова Мария Сергеевна"};
    QTest::newRow("--to an empty file")
        << QStringList{"--to", "%Tкопия.mdb"} << false << 0
        << "Скопировано в «%Tкопия.mdb»: получателей 2, отправителей 1, групп 0.\n"
        << shipped;
    QTest::newRow("--from into a folder with records")
        << QStringList{"--from", "%Tкопия.mdb"} << false << 1
        << "В адресной книге «%FConvert.mdb» уже есть записи: получателей 2, отправителей 1, "
           "групп 0. Чтобы заменить их копией, добавьте --replace.\n"
        << shipped;
    QTest::newRow("--from with --replace")
        << QStringList{"--from", "%Tкопия.mdb", "--replace"} << false << 0
        << "Скопировано из «%Tкопия.mdb»: получателей 1, отправителей 0, групп 0.\n"
        << QStringList{"Сидоров Пётр"};
    QTest::newRow("--from while the windowed program has the folder open")
        << QStringList{"--from", "%Tкопия.mdb", "--replace"} << true << 1
        << "закройте программу, прежде чем копировать адреса в её адресную книгу.\n"
        << shipped;
    QTest::newRow("--to while the windowed program has the folder open")
        << QStringList{"--to", "%Tкопия.mdb", "--replace"} << true << 0
        << "Скопировано в «%Tкопия.mdb»: получателей 2, отправителей 1, групп 0.\n"
        << shipped;
}

// db copy between the folder's address book and a file: the folder's file is written only
// by --from, under the folder's lock.
void CliTest::copyAddressBook() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, locked);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QStringList, folderHolds);

    TestFolder folder;
    addShipped(folder);
    QTemporaryDir files;
    const QString other = files.filePath("копия.mdb");
    const bool into = arguments.contains("--to");
    runSqlScriptFile(other, TestFolder::shippedSchema() +
                                (into ? QString()
                                      : "insert into `table` (name, galka) values ('Сидоров Пётр', "
                                        "1);\n"));
    QLockFile lock(folder.file(".envalo.lock"));
    if (locked)
        QVERIFY(lock.tryLock(0));
    const Untouched untouched{folder};
    const Result result = runCli(QStringList{"db", "copy", "--folder", folder.appdir()} +
                                 withFolder(arguments, folder.appdir(), files.path() + '/'));
    QCOMPARE(result.status, status);
    message.replace("%F", folder.appdir()).replace("%T", files.path() + '/');
    QVERIFY2(result.err.endsWith(message), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    if (into || status != 0)
        untouched.verify();
    QCOMPARE(folder.column("select name from `table` order by id"),
             QVariantList(folderHolds.begin(), folderHolds.end()));
    if (into && status == 0) {
        TestFolder copy;
        copy.addDatabaseFromScript(TestFolder::shippedSchema());
        QVERIFY(QFile::remove(copy.file("Convert.mdb")) &&
                QFile::copy(other, copy.file("Convert.mdb")));
        QCOMPARE(records(copy, false), records(folder, false));
        QCOMPARE(records(copy, true), records(folder, true));
    }
}

void CliTest::copyFromAnAccessFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("cutAt");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString copied = "Скопировано из «%A»: получателей 503, отправителей 1, групп 2.\n";
    QTest::newRow("--from a Jet 4 .mdb into the file")
        << "Convert_V2000.mdb" << qint64(-1) << QStringList{"--from", "%A", "--replace"} << false
        << 0 << copied;
    QTest::newRow("--from an ACE .accdb into the file")
        << "Convert_V2010.accdb" << qint64(-1) << QStringList{"--from", "%A", "--replace"} << false
        << 0 << copied;
    QTest::newRow("--from an Access file into the server")
        << "Convert_V2003.mdb" << qint64(-1) << QStringList{"--from", "%A"} << true << 0 << copied;
    QTest::newRow("--from an Access file into a folder with records")
        << "Convert_V2000.mdb" << qint64(-1) << QStringList{"--from", "%A"} << false << 1
        << "В адресной книге «%FConvert.mdb» уже есть записи: получателей 2, отправителей 1, "
           "групп 0. Чтобы заменить их копией, добавьте --replace.\n";
    QTest::newRow("--from a damaged Access file")
        << "Convert_V2000.mdb" << qint64(49 * 4096) << QStringList{"--from", "%A", "--replace"}
        << false << 1
        << "Файл базы данных Microsoft Access «%A» повреждён или обрезан (в таблице «table» "
           "прочитано записей 248 из 503).\n";
    QTest::newRow("--from an Access file without the address book's tables")
        << "emptyJet4.mdb" << qint64(-1) << QStringList{"--from", "%A", "--replace"} << false << 1
        << "В файле базы данных Microsoft Access «%A» нет таблицы «table».\n";
    QTest::newRow("--to an Access file")
        << "Convert_V2000.mdb" << qint64(-1) << QStringList{"--to", "%A"} << false << 1
        << "Файл «%A» — база данных Microsoft Access: программа не записывает такие файлы. "
           "Копируйте в файл SQLite или в базу данных на сервере.\n";
}

// db copy --from an address book an older Windows version kept in Microsoft Access: every row
// into the folder's file or its server; the Access file is only read.
void CliTest::copyFromAnAccessFile() {
    QFETCH(QString, file);
    QFETCH(qint64, cutAt);
    QFETCH(QStringList, arguments);
    QFETCH(bool, onServer);
    QFETCH(int, status);
    QFETCH(QString, message);

    const ServerDatabase server;
    if (onServer && !server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    TestFolder folder;
    addShipped(folder);
    QTemporaryDir files;
    const QString access = files.filePath("старая книга " + file);
    {
        QFile source(ENVALO_TEST_ACCESS_DIR "/" + file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        if (cutAt >= 0)
            bytes.truncate(cutAt);
        QFile out(access);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    const QByteArray accessBytes = contents(access);
    const Untouched untouched{folder};
    QStringList line{"db", "copy", "--folder", folder.appdir()};
    if (onServer)
        line << "--database" << server.text();
    for (QString argument : arguments)
        line << argument.replace("%A", access);
    const Result result = runCli(line);
    QCOMPARE(result.status, status);
    message.replace("%F", folder.appdir()).replace("%A", access);
    QVERIFY2(result.err.endsWith(message), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(contents(access), accessBytes);
    if (status != 0 || onServer)
        untouched.verify();
    if (status != 0)
        return;
    const QString names = "select name from `table` order by id";
    const QVariantList copied =
        onServer ? server.column(ServerDatabase::inServerWords(names)) : folder.column(names);
    QCOMPARE(copied.size(), 503);
    QCOMPARE(copied.at(0).toString(), "Иванов Иван Иванович");
    QCOMPARE(copied.at(1).toString(), "ООО «Ромашка» — №1 ёЁ");
    QCOMPARE(copied.at(502).toString(), "Получатель 0499");
    const QString ticked = "select count(*) from `table` where galka = 1";
    QCOMPARE(
        (onServer ? server.column(ServerDatabase::inServerWords(ticked)) : folder.column(ticked))
            .value(0)
            .toInt(),
        168);
}

void CliTest::anEnvelopeThatDoesNotFitIsNamed_data() {
    QTest::addColumn<QString>("kyda");
    QTest::addColumn<QString>("said");
    QTest::newRow("a fourth line")
        << "'ул. Мира, д. 1' || char(10) || 'кв. 2' || char(10) || 'г. Тверь' || char(10) || "
           "'Россия'"
        << "Текст не помещается: получатель «Петрова Мария Сергеевна», профиль «Конверт DL»: "
           "«Куда», строка 4 не печатается.\n";
    QTest::newRow("everything fits: nothing is said") << "'ул. Мира, д. 1'" << QString();
}

// One line on stderr for each envelope whose text does not fit; it is printed all the same.
void CliTest::anEnvelopeThatDoesNotFitIsNamed() {
    QFETCH(QString, kyda);
    QFETCH(QString, said);
    TestFolder folder;
    addShipped(folder);
    folder.execute("update `table` set galka=1");
    folder.execute("update `table` set kyda=" + kyda + " where name='Петрова Мария Сергеевна'");
    QTemporaryDir out;
    const Result result =
        runCli({"print", "--folder", folder.appdir(), "--pdf-folder", out.path()});
    QCOMPARE(result.status, 0);
    QStringList lines = result.err.split('\n');
    lines = lines.filter(QStringLiteral("не помещается"));
    QCOMPARE(lines.join('\n'), said.trimmed());
    QCOMPARE(pdfFiles(out.path()).size(), 2);
}

void CliTest::printsFromTheServer_data() {
    QTest::addColumn<bool>("fromSettings"); // the settings file names the server, or --database
    QTest::newRow("--database") << false;
    QTest::newRow("addressbook in envalo.ini") << true;
}

// The recipients listed and printed are the server's, not those of the folder's own file.
void CliTest::printsFromTheServer() {
    QFETCH(bool, fromSettings);
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    server.runScript(
        TestFolder::shippedSchema() +
        rowsSql({{"Сидоров Пётр", "Сидорову\r\nПетру", "ул. Мира, 1\r\nг. Тула", 300000, true,
                  "Конверт DL"},
                 {"Кузнецова Анна", "Кузнецовой\r\nАнне", "ул. Новая, 2\r\nг. Тверь", 170000, true,
                  "Конверт DL"},
                 {"Орлов Олег", "Орлову", "ул. Садовая, 3", 101000, false, ""}},
                {{"ООО «Ромашка»", "ул. Примерная, 1\r\nг. Образцовск", 123456, true}}) +
        // On a server each role ticks for itself; the run connects as the test does.
        "insert into ticks (id) select id from `table` where galka = 1;\n");
    TestFolder folder;
    addShipped(folder);
    QStringList onServer{"--folder", folder.appdir()};
    if (fromSettings)
        IniFile(folder.file("envalo.ini")).writeString("option", "addressbook", server.text());
    else
        onServer << "--database" << server.text();
    const Untouched untouched{folder};

    const Result listed = runCli(QStringList{"list", "recipients"} + onServer);
    QCOMPARE(listed.status, 0);
    // In the order of names, as from the file.
    QCOMPARE(listed.out, QString("Кузнецова Анна\nОрлов Олег\nСидоров Пётр\n"));
    QTemporaryDir out;
    const Result printed =
        runCli(QStringList{"print", "--ticked", "--pdf", out.filePath("Конверты.pdf")} + onServer);
    QCOMPARE(printed.status, 0);
    QVERIFY2(printed.err.contains("Конвертов сохранено в файл PDF: 2."), qPrintable(printed.err));
    const QStringList pages{pdfText(out.filePath("Конверты.pdf"), 1),
                            pdfText(out.filePath("Конверты.pdf"), 2)};
    QVERIFY2(pages[0].contains("Кузнецовой") && pages[1].contains("Сидорову"),
             qPrintable(pages.join("\n----\n")));
    untouched.verify();
}

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
