#include "ErrorOf.h"
#include "ForeignLock.h"
#include "ServerDatabase.h"
#include "core/UserError.h"
#include "core/addressbook/AddressDb.h"
#include "core/addressbook/SqlScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString schema() {
    return readTextFile(ENVALO_DATA_DIR "/schema.sql");
}

// ENVALO_TEST_BACKEND=postgresql runs the same cases on the server ENVALO_TEST_PG names (as
// scripts/pg-test.sh prints it); each case gets a database of its own there.
bool onServer() {
    static const bool server = qEnvironmentVariable("ENVALO_TEST_BACKEND") == u"postgresql"_s;
    return server;
}

// The connection text of another database, or as another user, on the test server.
QString serverText(const QString& database, const QString& user = {}) {
    QUrl url(qEnvironmentVariable("ENVALO_TEST_PG"));
    url.setPath(u'/' + database);
    if (!user.isEmpty()) {
        QUrlQuery query(url);
        query.removeAllQueryItems(u"user"_s);
        query.addQueryItem(u"user"_s, user);
        url.setQuery(query);
    }
    return url.toString();
}

// A connection of the test's own, beside the program's, to run scripts with.
QSqlDatabase serverConnection(const QString& connectionName, const QString& text) {
    const QUrl url(text);
    const QUrlQuery query(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setHostName(query.queryItemValue(u"host"_s, QUrl::FullyDecoded));
    db.setUserName(query.queryItemValue(u"user"_s, QUrl::FullyDecoded));
    db.setDatabaseName(url.path().mid(1));
    if (!db.open())
        throw UserError(db.lastError().text());
    return db;
}

void runServerScript(const QString& text, const QString& script) {
    const QString name = u"test script"_s;
    QString failure;
    {
        QSqlDatabase db = serverConnection(name, text);
        for (const QString& statement : sqlStatements(ServerDatabase::inServerWords(script))) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                failure = query.lastError().text() + u": "_s + statement;
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw UserError(failure);
}

QString missingTableText(const QString& path, const QString& table) {
    if (onServer())
        return u"В базе данных «%1» нет таблицы «%2»."_s.arg(path, table);
    return u"В файле базы данных «%1» нет таблицы «%2»."_s.arg(path, table);
}

// An address book from before profiles: `table` has no profile column.
const QString legacySchema = QStringLiteral(
    "create table `table` (id integer primary key, name text, komy text, kyda text,\n"
    "  intyda integer, galka integer, `groups` text);\n"
    "create table table2 (id integer primary key, otkogo text, otkyda text, intyt integer,\n"
    "  `default` integer);\n"
    "create table `groups` (id integer primary key, pname text, `check` integer);\n");

QString sqlText(const QString& value) {
    return u'\'' + QString(value).replace(u'\'', u"''"_s) + u'\'';
}

QString recipients(const QStringList& names) {
    QString sql;
    for (const QString& name : names)
        sql += u"insert into `table` (name) values (%1);\n"_s.arg(sqlText(name));
    return sql;
}

// Runs a statement through a connection of its own, as another program would,
// and gives the first column of its rows.
QStringList otherProgram(const QString& path, const QString& sql) {
    AddressDb db(u"other program"_s);
    db.open(path);
    QSqlQuery query(db.database());
    if (!query.exec(onServer() ? ServerDatabase::inServerWords(sql) : sql))
        throw UserError(query.lastError().text());
    QStringList values;
    while (query.next())
        values.append(query.isNull(0) ? u"<null>"_s : query.value(0).toString());
    return values;
}

// The first column of a query's rows, through a connection of the test's own to the server:
// for a database the program refuses to open.
QStringList onCatalogue(const QString& text, const QString& sql) {
    const QString name = u"test catalogue"_s;
    QStringList values;
    QString failure;
    {
        QSqlDatabase db = serverConnection(name, text);
        QSqlQuery query(db);
        if (!query.exec(sql))
            failure = query.lastError().text();
        while (query.next())
            values.append(query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw UserError(failure);
    return values;
}

QStringList names(const QString& path) {
    return otherProgram(path, u"select name from `table` order by id"_s);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TableCursor openRecipients(AddressDb& db) {
    TableCursor cursor(db, u"table"_s, u"name"_s);
    cursor.open();
    return cursor;
}

} // namespace

class TestAddressDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void columnUpgrade_data();
    void columnUpgrade();
    void profileStatements_data();
    void profileStatements();
    void locate_data();
    void locate();
    void locateFollowsChanges();
    void largeTable();
    void openRefusesBadFiles_data();
    void openRefusesBadFiles();
    void openUnusualPath();
    void openInReadOnlyFolder();
    void openReadOnly_data();
    void openReadOnly();
    void missingTable_data();
    void missingTable();
    void storeWaitsForAnotherProgram_data();
    void storeWaitsForAnotherProgram();
    void storeFailures_data();
    void storeFailures();
    void rowDeletedElsewhere_data();
    void rowDeletedElsewhere();
    void refreshSeesEveryChange_data();
    void refreshSeesEveryChange();
    void transaction_data();
    void transaction();
    void serverSessionEnds_data();
    void serverSessionEnds();
    void flags_data();
    void flags();
    void flagsFailures_data();
    void flagsFailures();
    void sampleDatabase();
    void serverOpen_data();
    void serverOpen();
    void serverFailureText_data();
    void serverFailureText();
    void twoWorkstations_data();
    void twoWorkstations();
    void passwordInText_data();
    void passwordInText();
    void ownersUpgrade_data();
    void ownersUpgrade();

private:
    // A file, or on the server a database, made by the script; its path or connection text.
    QString makeDb(const QString& script, const QString& folder = {});
    QString makeServerDb(const QString& script);
    void onAdmin(const QString& sql);
    // Ends the program's session on the server, as an administrator or a broken network
    // would, and waits until it has ended.
    void endSession(AddressDb& db);
    // Recipients with these names and galka values ("0110": one digit per row).
    QString makeFlagged(const QStringList& names, const QString& flags);

    QTemporaryDir m_dir;
    int m_serial = 0;
    QStringList m_databases;
    QString m_reader;
    QString m_clerk;
    QString m_office;
};

void TestAddressDb::initTestCase() {
    if (!onServer())
        return;
    if (qEnvironmentVariableIsEmpty("ENVALO_TEST_PG"))
        QSKIP("ENVALO_TEST_PG is not set: no PostgreSQL server for this run (scripts/test.sh "
              "starts one with scripts/pg-test.sh)");
    serverConnection(u"test admin"_s, qEnvironmentVariable("ENVALO_TEST_PG"));
    // Names of this run only, so that runs side by side leave each other alone.
    m_reader = u"envalo_t%1_reader"_s.arg(QCoreApplication::applicationPid());
    onAdmin(u"create role %1 login"_s.arg(m_reader));
    m_clerk = u"envalo_t%1_clerk"_s.arg(QCoreApplication::applicationPid());
    onAdmin(u"create role %1 login"_s.arg(m_clerk));
    // A group role, as an office may grant the rights to all its people at once.
    m_office = u"envalo_t%1_office"_s.arg(QCoreApplication::applicationPid());
    onAdmin(u"create role %1 nologin"_s.arg(m_office));
}

void TestAddressDb::cleanupTestCase() {
    if (!onServer() || !QSqlDatabase::contains(u"test admin"_s))
        return;
    for (const QString& database : std::as_const(m_databases))
        onAdmin(u"drop database if exists %1 with (force)"_s.arg(database));
    for (const QString& role : {m_reader, m_clerk, m_office}) {
        if (!role.isEmpty())
            onAdmin(u"drop role if exists %1"_s.arg(role));
    }
    QSqlDatabase::database(u"test admin"_s, false).close();
    QSqlDatabase::removeDatabase(u"test admin"_s);
}

void TestAddressDb::onAdmin(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(u"test admin"_s, false));
    if (!query.exec(sql))
        throw UserError(query.lastError().text() + u": "_s + sql);
}

QString TestAddressDb::makeServerDb(const QString& script) {
    const QString name = u"envalo_t%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++m_serial);
    onAdmin(u"create database %1"_s.arg(name));
    m_databases.append(name);
    const QString text = serverText(name);
    if (!script.isEmpty())
        runServerScript(text, script);
    return text;
}

void TestAddressDb::init() {
    QVERIFY(m_dir.isValid());
    // Qt reports misuse of connections ("still in use", "database not open") only as warnings.
    QTest::failOnWarning(QRegularExpression(u"."_s));
}

QString TestAddressDb::makeDb(const QString& script, const QString& folder) {
    if (onServer())
        return makeServerDb(script);
    const QString dir = folder.isEmpty() ? m_dir.path() : folder;
    const QString path = QDir(dir).filePath(u"db%1.mdb"_s.arg(++m_serial));
    runSqlScriptFile(path, script);
    return path;
}

void TestAddressDb::columnUpgrade_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("added");
    QTest::newRow("file without profile") << legacySchema << true << true;
    QTest::newRow("file with profile") << schema() << true << false;
    QTest::newRow("closed database") << legacySchema << false << false;
}

void TestAddressDb::columnUpgrade() {
    QFETCH(QString, script);
    QFETCH(bool, open);
    QFETCH(bool, added);
    const QString path = makeDb(script + recipients({u"Иванов"_s}));
    AddressDb db;
    if (open)
        db.open(path);
    QCOMPARE(db.createcolumn(), added);
    if (!open)
        return;
    // The column is there now.
    QVERIFY(!db.createcolumn());

    TableCursor cursor = openRecipients(db);
    QCOMPARE(cursor.text(u"profile"_s), QString());
    QVERIFY(cursor.update({{u"profile"_s, u"Конверт DL"_s}}));
    QCOMPARE(otherProgram(path, u"select profile from `table`"_s), QStringList{u"Конверт DL"_s});
}

void TestAddressDb::profileStatements_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expected");
    // The rows hold "A'b", "B", "A'b", "a'B" and no profile.
    QTest::newRow("rename A'b to B")
        << u"rename"_s << u"B"_s << u"A'b"_s << QStringList{"B", "B", "B", "a'B", "<null>"};
    QTest::newRow("rename to a name with quotes")
        << u"rename"_s << u"O'Neil's"_s << u"B"_s
        << QStringList{"A'b", "O'Neil's", "A'b", "a'B", "<null>"};
    QTest::newRow("remove A'b in favour of the first")
        << u"remove"_s << u"Конверт 'DL'"_s << u"A'b"_s
        << QStringList{"Конверт 'DL'", "B", "Конверт 'DL'", "a'B", "<null>"};
    const QString hostile = u"x'); drop table `table`; --"_s;
    QTest::newRow("reset every row")
        << u"reset"_s << hostile << QString() << QStringList(5, hostile);
}

void TestAddressDb::profileStatements() {
    QFETCH(QString, change);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, expected);
    const QString path =
        makeDb(schema() +
               "insert into `table` (profile) values ('A''b'), ('B'), ('A''b'), ('a''B'), (null);");
    {
        AddressDb db;
        db.open(path);
        if (change == "rename")
            db.renameProfile(first, second);
        else if (change == "remove")
            db.removeProfile(first, second);
        else
            db.resetProfiles(first);
    }
    QCOMPARE(otherProgram(path, u"select profile from `table` order by id"_s), expected);
}

void TestAddressDb::locate_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("found"); // index into stored, -1 for none
    QTest::newRow("latin, other case") << QStringList{"Brown", "SMITH"} << "smith" << 1;
    QTest::newRow("cyrillic lower finds upper") << QStringList{"Петров", "ИВАНОВ"} << "иванов" << 1;
    QTest::newRow("cyrillic upper finds lower") << QStringList{"иванов"} << "ИВАНОВ" << 0;
    QTest::newRow("yo is not ye") << QStringList{"Елкин", "ЁЛКИН"} << "ёлкин" << 1;
    // Lower case keeps the final sigma; case folding makes it a plain sigma.
    QTest::newRow("greek final sigma") << QStringList{"ΟΔΥΣΣΕΥΣ"} << "Οδυσσευς" << 0;
    QTest::newRow("mixed case, several words") << QStringList{"ИВАНОВ ИВАН"} << "Иванов иван" << 0;
    QTest::newRow("prefix is no match") << QStringList{"Иванов Иван Иванович"} << "иванов" << -1;
    QTest::newRow("longer text is no match") << QStringList{"Иванов"} << "Иванов Иван" << -1;
    QTest::newRow("duplicates give the first in table order")
        << QStringList{"Петров", "Сидоров", "сидоров", "СИДОРОВ"} << "СиДоРоВ" << 1;
}

void TestAddressDb::locate() {
    QFETCH(QStringList, stored);
    QFETCH(QString, wanted);
    QFETCH(int, found);
    AddressDb db;
    db.open(makeDb(schema() + recipients(stored)));
    TableCursor cursor = openRecipients(db);
    for (int i = 1; i < stored.size(); ++i)
        cursor.next();
    const qint64 before = cursor.integer(u"id"_s);

    QCOMPARE(cursor.locate(wanted), found >= 0);
    QCOMPARE(cursor.integer(u"id"_s), found >= 0 ? found + 1 : before);
}

void TestAddressDb::locateFollowsChanges() {
    const QString path =
        makeDb(schema() + recipients({"Петров", "Сидоров", "Кузнецов", "Сидоров"}));
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    const auto idOf = [&cursor](const QString& name) {
        return cursor.locate(name) ? cursor.integer(u"id"_s) : -1;
    };

    QCOMPARE(idOf("сидоров"), 2);
    QVERIFY(cursor.update({{u"name"_s, u"Смирнов"_s}}));
    QCOMPARE(idOf("смирнов"), 2);
    QCOMPARE(idOf("сидоров"), 4);

    // An earlier row renamed to a later row's name comes first among them.
    QCOMPARE(idOf("петров"), 1);
    QVERIFY(cursor.update({{u"name"_s, u"КУЗНЕЦОВ"_s}}));
    QCOMPARE(idOf("кузнецов"), 1);
    QCOMPARE(idOf("петров"), -1);

    QCOMPARE(idOf("смирнов"), 2);
    cursor.remove();
    QCOMPARE(cursor.integer(u"id"_s), 3);
    QCOMPARE(idOf("смирнов"), -1);
    QCOMPARE(cursor.rowCount(), 3);

    cursor.insert({{u"name"_s, u"Смирнов"_s}});
    QCOMPARE(cursor.integer(u"id"_s), 5);
    QCOMPARE(idOf("СМИРНОВ"), 5);

    QList<qint64> walked;
    for (cursor.first(); !cursor.eof(); cursor.next())
        walked.append(cursor.integer(u"id"_s));
    QCOMPARE(walked, (QList<qint64>{1, 3, 4, 5}));
    QCOMPARE(names(path), (QStringList{"КУЗНЕЦОВ", "Кузнецов", "Сидоров", "Смирнов"}));
}

void TestAddressDb::largeTable() {
    // Every name twice, so the index holds duplicates throughout.
    const QString path = makeDb(schema() + R"(
        with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)
        insert into `table` (name, komy, kyda, intyda, galka, `groups`, profile)
        select 'Фамилия ' || (i % 50000), 'Кому', 'Куда', 123456, 0, '', 'Конверт DL' from n;)");
    AddressDb db;
    db.open(path);
    TableCursor cursor(db, u"table"_s, u"name"_s);
    cursor.open();
    QCOMPARE(cursor.rowCount(), 100000);

    cursor.remove();
    QVERIFY(cursor.locate(u"ФАМИЛИЯ 1"_s));
    QCOMPARE(cursor.integer(u"id"_s), 50001);
}

void TestAddressDb::openRefusesBadFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1 is the file's full path
    const QString malformed =
        u"Файл базы данных «%1» повреждён (database disk image is malformed)."_s;
    QTest::newRow("missing file") << u"missing"_s << u"Файл базы данных «%1» не найден."_s;
    QTest::newRow("a folder in its place")
        << u"folder"_s << u"Вместо файла базы данных «%1» находится папка."_s;
    QTest::newRow("empty file") << u"empty"_s << u"Файл базы данных «%1» пуст (0 байт)."_s;
    QTest::newRow("unreadable file")
        << u"unreadable"_s
        << u"Нет права на чтение файла базы данных «%1» (unable to open database file)."_s;
    QTest::newRow("text file")
        << u"text"_s << u"Файл «%1» не является базой данных адресов (file is not a database)."_s;
    QTest::newRow("Microsoft Jet file")
        << u"jet"_s
        << u"Файл «%1» — база данных Microsoft Access (Jet); программа работает только с "
           "базами SQLite."_s;
    QTest::newRow("truncated copy") << u"truncated"_s << malformed;
    QTest::newRow("truncated copy in WAL mode") << u"truncated-wal"_s << malformed;
    QTest::newRow("a table missing")
        << u"no groups"_s << u"В файле базы данных «%1» нет таблицы «groups»."_s;
    QTest::newRow("held by another program")
        << u"locked"_s
        << u"Файл базы данных «%1» занят другой программой (database is locked). Попробуйте "
           "ещё раз чуть позже."_s;
}

void TestAddressDb::openRefusesBadFiles() {
    if (onServer())
        QSKIP("Damaged, missing and foreign files are SQLite's own; not on a server");
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(u"bad-%1"_s.arg(kind));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(u"Convert.mdb"_s);
    const auto write = [&path](const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    std::optional<ForeignLock> lock;
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "unreadable") {
        if (geteuid() == 0)
            QSKIP("Permissions do not bind root");
        runSqlScriptFile(path, schema());
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    } else if (kind == "empty") {
        write({});
    } else if (kind == "text") {
        write("Иванов;Иван;Москва\n");
    } else if (kind == "jet") {
        // The header an Access 97-2003 file starts with, then its pages.
        write(QByteArray("\0\x01\0\0Standard Jet DB\0", 20) + QByteArray(4076, '\0'));
    } else if (kind.startsWith("truncated")) {
        const QString whole = makeDb(schema() + R"(
            with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
            insert into `table` (name, kyda) select 'Имя ' || i, hex(randomblob(100)) from n;)");
        if (kind == "truncated-wal") {
            AddressDb db;
            db.open(whole);
        }
        const QByteArray bytes = contents(whole);
        write(bytes.left(bytes.size() / 2));
    } else if (kind == "no groups") {
        runSqlScriptFile(path, schema() + "drop table `groups`;");
    } else if (kind == "locked") {
        // Not in WAL mode, where a writer shuts out readers as well.
        runSqlScriptFile(path, schema());
        lock.emplace(path, ForeignLock::Kind::Exclusive);
        QVERIFY2(lock->held(), qPrintable(lock->error()));
    }
    const QStringList filesBefore = entries(folder);
    const QByteArray before = contents(path);

    AddressDb db;
    db.setBusyTimeout(200);
    QCOMPARE(errorOf([&] {
                 db.open(path, {u"table"_s, u"table2"_s, u"groups"_s});
             }),
             message.arg(path));
    QVERIFY(!db.isOpen());
    lock.reset();
    QCOMPARE(entries(folder), filesBefore);
    QVERIFY(contents(path) == before);
}

void TestAddressDb::openUnusualPath() {
    if (onServer())
        QSKIP("File names are SQLite's own; not on a server");
    const QString folder = m_dir.filePath(u"адреса #1 с пробелами"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(u"Convert #2 %41?.mdb"_s);
    runSqlScriptFile(path, schema() + recipients({"Иванов"}));
    {
        AddressDb db;
        db.open(path);
        QCOMPARE(openRecipients(db).text(u"name"_s), u"Иванов"_s);
    }
    QCOMPARE(entries(folder), QStringList{"Convert #2 %41?.mdb"});
}

void TestAddressDb::openInReadOnlyFolder() {
    if (onServer())
        QSKIP("Folders and WAL are SQLite's own; not on a server");
    const QString folder = m_dir.filePath(u"read-only"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString path = makeDb(schema() + recipients({"Иванов"}), folder);
    const auto writable = QFile::permissions(folder);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, writable); });
    if (QFile(QDir(folder).filePath(u"probe"_s)).open(QIODevice::WriteOnly))
        QSKIP("The folder stays writable for this user (root)");

    // WAL needs files beside the database; without them it is read as it is.
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    QCOMPARE(cursor.text(u"name"_s), u"Иванов"_s);
}

void TestAddressDb::openReadOnly_data() {
    QTest::addColumn<bool>("wal");
    QTest::newRow("rollback journal") << false;
    QTest::newRow("WAL, as the program leaves it") << true;
}

void TestAddressDb::openReadOnly() {
    if (onServer())
        QSKIP("The file's bytes and journal mode are SQLite's own; not on a server");
    QFETCH(bool, wal);
    const QString path = makeDb(schema() + recipients({"Иванов"}));
    if (wal)
        otherProgram(path, u"pragma journal_mode"_s);
    else
        otherProgram(path, u"pragma journal_mode=DELETE"_s);
    const QByteArray before = contents(path);

    AddressDb db;
    db.open(path, {u"table"_s}, AddressDb::Access::ReadOnly);
    TableCursor cursor = openRecipients(db);
    QCOMPARE(cursor.text(u"name"_s), u"Иванов"_s);
    QVERIFY(errorOf([&] { db.resetProfiles(u"Конверт DL"_s); })
                .startsWith(u"База данных «%1» открыта только для чтения"_s.arg(
                    QDir::toNativeSeparators(path))));
    db.close();
    QCOMPARE(contents(path), before);
}

void TestAddressDb::missingTable_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameColumn");
    QTest::newRow("recipients") << schema() + "drop table `table`;" << u"table"_s << u"name"_s;
    QTest::newRow("senders") << schema() + "drop table table2;" << u"table2"_s << u"otkogo"_s;
    QTest::newRow("groups") << schema() + "drop table `groups`;" << u"groups"_s << u"pname"_s;
}

void TestAddressDb::missingTable() {
    QFETCH(QString, script);
    QFETCH(QString, table);
    QFETCH(QString, nameColumn);
    const QString path = makeDb(script);
    AddressDb db;
    db.open(path);
    TableCursor cursor(db, table, nameColumn);
    QCOMPARE(errorOf([&] { cursor.open(); }), missingTableText(path, table));
    QVERIFY(!cursor.isOpen());
    QVERIFY(cursor.eof());
}

void TestAddressDb::storeWaitsForAnotherProgram_data() {
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("a row") << false;
    QTest::newRow("a walk in one transaction") << true;
}

void TestAddressDb::storeWaitsForAnotherProgram() {
    if (onServer())
        QSKIP("The lock on the whole file is SQLite's own; not on a server");
    QFETCH(bool, inTransaction);
    const QString path = makeDb(schema() + recipients({"Иванов"}));
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    constexpr int held = 1000;
    QVERIFY(held < AddressDb::defaultBusyTimeout);
    ForeignLock lock(path, ForeignLock::Kind::Write, held);
    QVERIFY2(lock.held(), qPrintable(lock.error()));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(errorOf([&] {
                 if (inTransaction) {
                     AddressDb::Transaction transaction(db);
                     cursor.update({{u"galka"_s, 1}});
                     transaction.commit();
                 } else {
                     cursor.update({{u"galka"_s, 1}});
                 }
             }),
             QString());
    // The store went through only once the other program let go.
    QVERIFY2(waited.elapsed() >= held / 2, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(otherProgram(path, u"select galka from `table`"_s), QStringList{u"1"_s});
}

void TestAddressDb::storeFailures_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message"); // %1 is the file's full path
    const QString readOnly = u" (attempt to write a readonly database)."_s;
    QTest::newRow("held by another program")
        << u"locked"_s
        << u"Файл базы данных «%1» занят другой программой (database is locked). Попробуйте "
           "ещё раз чуть позже."_s;
    QTest::newRow("opened for reading only")
        << u"query only"_s
        << u"База данных «%1» открыта только для чтения, изменения не сохранены"_s + readOnly;
    QTest::newRow("write-protected file")
        << u"file"_s
        << u"Файл базы данных «%1» защищён от записи, изменения не сохранены"_s + readOnly;
    QTest::newRow("write-protected folder")
        << u"folder"_s
        << u"Папка файла базы данных «%1» защищена от записи, изменения не сохранены"_s + readOnly;
}

void TestAddressDb::storeFailures() {
    if (onServer())
        QSKIP("File locks, file permissions and query_only are SQLite's own; not on a server");
    QFETCH(QString, cause);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(u"store-%1"_s.arg(cause));
    QVERIFY(QDir().mkpath(folder));
    const QString path =
        makeDb(schema() + recipients({"Иванов"}) + "update `table` set galka = 0;", folder);
    const QString protectedPath = cause == "file" ? path : folder;
    const auto permissions = QFile::permissions(protectedPath);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(protectedPath, permissions); });
    if (cause == "file" || cause == "folder") {
        if (geteuid() == 0)
            QSKIP("Permissions do not bind root");
        QVERIFY(QFile::setPermissions(protectedPath,
                                      permissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                      QFile::WriteGroup | QFile::WriteOther)));
    }

    AddressDb db;
    db.setBusyTimeout(200);
    db.open(path);
    TableCursor cursor = openRecipients(db);
    std::optional<ForeignLock> lock;
    if (cause == "locked") {
        lock.emplace(path, ForeignLock::Kind::Write);
        QVERIFY2(lock->held(), qPrintable(lock->error()));
    } else if (cause == "query only") {
        QSqlQuery(db.database()).exec(u"pragma query_only=1"_s);
    }

    QCOMPARE(errorOf([&] { cursor.update({{u"galka"_s, 1}}); }), message.arg(path));
    QCOMPARE(cursor.integer(u"galka"_s), 0);
    cursor.refresh();
    QVERIFY(cursor.locate(u"Иванов"_s));
    QCOMPARE(cursor.integer(u"galka"_s), 0);
    lock.reset();
    QCOMPARE(otherProgram(path, u"select galka from `table`"_s), QStringList{u"0"_s});
}

void TestAddressDb::rowDeletedElsewhere_data() {
    QTest::addColumn<bool>("removeIt");
    QTest::newRow("update") << false;
    QTest::newRow("remove") << true;
}

void TestAddressDb::rowDeletedElsewhere() {
    QFETCH(bool, removeIt);
    const QString path = makeDb(schema() + recipients({"Петров", "Сидоров", "Кузнецов"}));
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    QVERIFY(cursor.locate(u"Сидоров"_s));
    otherProgram(path, u"delete from `table` where name = 'Сидоров'"_s);

    if (removeIt) {
        cursor.remove();
        QCOMPARE(cursor.text(u"name"_s), u"Кузнецов"_s);
    } else {
        QVERIFY(!cursor.update({{u"name"_s, u"Смирнов"_s}}));
    }
    QCOMPARE(names(path), (QStringList{"Петров", "Кузнецов"}));
    cursor.refresh();
    QCOMPARE(cursor.rowCount(), 2);
    QVERIFY(!cursor.locate(u"Сидоров"_s));
    QVERIFY(!cursor.locate(u"Смирнов"_s));
}

// Every row as a line of its columns, in table order, as a cursor holds them.
static QStringList rowsOf(TableCursor& cursor) {
    QStringList rows;
    for (cursor.first(); !cursor.eof(); cursor.next())
        rows.append(QStringList{cursor.text(u"name"_s), cursor.text(u"komy"_s),
                                QString::number(cursor.integer(u"galka"_s)),
                                cursor.text(u"profile"_s)}
                        .join(u'|'));
    return rows;
}

void TestAddressDb::refreshSeesEveryChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("own update") << u"own update"_s;
    QTest::newRow("own update rolled back") << u"rollback"_s;
    QTest::newRow("another program updates") << u"other update"_s;
    QTest::newRow("another program inserts") << u"other insert"_s;
    QTest::newRow("another program deletes") << u"other delete"_s;
    QTest::newRow("profile statement") << u"rename"_s;
    QTest::newRow("another cursor inserts") << u"cursor insert"_s;
}

void TestAddressDb::refreshSeesEveryChange() {
    QFETCH(QString, change);
    const QString path = makeDb(schema() + recipients({"Петров", "Сидоров", "Кузнецов"}));
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    QVERIFY(cursor.locate(u"Сидоров"_s));
    if (change == u"own update") {
        QVERIFY(cursor.update({{u"galka"_s, 1}, {u"komy"_s, u"Сидорову"_s}}));
    } else if (change == u"rollback") {
        AddressDb::Transaction transaction(db);
        QVERIFY(cursor.update({{u"galka"_s, 1}}));
    } else if (change == u"other update") {
        otherProgram(path, u"update `table` set galka = 1 where name = 'Петров'"_s);
    } else if (change == u"other insert") {
        otherProgram(path, u"insert into `table` (name, galka) values ('Орлов', 0)"_s);
    } else if (change == u"other delete") {
        otherProgram(path, u"delete from `table` where name = 'Кузнецов'"_s);
    } else if (change == u"rename") {
        db.resetProfiles(u"Новый"_s);
    } else {
        TableCursor other = openRecipients(db);
        other.insert({{u"name"_s, u"Орлов"_s}});
    }
    cursor.refresh();
    TableCursor fresh = openRecipients(db);
    QCOMPARE(rowsOf(cursor), rowsOf(fresh));
    QVERIFY(cursor.locate(u"Петров"_s));
}

void TestAddressDb::transaction_data() {
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("committed") << true << QStringList{"1", "1"};
    QTest::newRow("left without commit") << false << QStringList{"0", "0"};
}

void TestAddressDb::transaction() {
    QFETCH(bool, commit);
    QFETCH(QStringList, expected);
    const QString path = makeDb(schema() + "insert into `table` (galka) values (0), (0);");
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    {
        AddressDb::Transaction transaction(db);
        for (cursor.first(); !cursor.eof(); cursor.next())
            cursor.update({{u"galka"_s, true}});
        if (commit)
            transaction.commit();
    }
    // A transaction left open would refuse the next one and keep its changes
    // from other programs until the connection closes.
    AddressDb::Transaction next(db);
    next.commit();
    QCOMPARE(otherProgram(path, u"select galka from `table` order by id"_s), expected);
}

void TestAddressDb::endSession(AddressDb& db) {
    QSqlQuery query(db.database());
    if (!query.exec(u"select pg_backend_pid()"_s) || !query.next())
        throw UserError(query.lastError().text());
    onAdmin(u"select pg_terminate_backend(%1, 60000)"_s.arg(query.value(0).toLongLong()));
}

void TestAddressDb::serverSessionEnds_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("an update on its own") << u"update"_s;
    QTest::newRow("an update in a transaction") << u"update in a transaction"_s;
    QTest::newRow("the commit") << u"commit"_s;
}

// The server ends the session midway through a store: nothing of it is stored, the user is
// told so, and so is every later use of the address book until it is opened again.
void TestAddressDb::serverSessionEnds() {
    if (!onServer())
        QSKIP("A session of the server's own; a file has none");
    QFETCH(QString, when);
    // Every warning fails the test (init()): Qt's driver, freeing its prepared statements on a
    // session that ended, would say so on stderr.
    const QString text = makeDb(schema() + recipients({u"Петров"_s, u"Сидоров"_s}));
    AddressDb db;
    db.open(text);
    TableCursor cursor = openRecipients(db);
    const QString lost =
        u"Связь с сервером базы данных «%1» прервалась, изменения не сохранены"_s.arg(text);
    std::optional<AddressDb::Transaction> transaction;
    QString error;
    if (when == u"update"_s) {
        endSession(db);
        error = errorOf([&] { cursor.update({{u"komy"_s, u"Петрову"_s}}); });
    } else {
        transaction.emplace(db);
        QVERIFY(cursor.update({{u"komy"_s, u"Петрову"_s}}));
        cursor.next();
        if (when == u"commit"_s)
            QVERIFY(cursor.update({{u"komy"_s, u"Сидорову"_s}}));
        endSession(db);
        error = errorOf([&] {
            if (when == u"commit"_s)
                transaction->commit();
            else
                cursor.update({{u"komy"_s, u"Сидорову"_s}});
        });
    }
    QVERIFY2(error.startsWith(lost), qPrintable(error));
    QCOMPARE(otherProgram(text, u"select komy from `table` order by id"_s),
             (QStringList{u"<null>"_s, u"<null>"_s}));

    // Whatever comes next says the same, until the address book is opened again.
    transaction.reset();
    for (const auto& next : std::initializer_list<std::function<void()>>{
             [&] { cursor.refresh(); }, [&] { AddressDb::Transaction another(db); },
             [&] {
                 cursor.update({{u"komy"_s, u"Петрову"_s}});
             },
             [&] { db.resetProfiles({}); }}) {
        error = errorOf(next);
        QVERIFY2(error.startsWith(lost), qPrintable(error));
    }
    db.open(text);
    cursor.refresh();
    cursor.first();
    QVERIFY(cursor.update({{u"komy"_s, u"Петрову"_s}}));
    QCOMPARE(otherProgram(text, u"select komy from `table` order by id"_s),
             (QStringList{u"Петрову"_s, u"<null>"_s}));
}

QString TestAddressDb::makeFlagged(const QStringList& names, const QString& flags) {
    QString script = schema();
    for (int i = 0; i < names.size(); ++i)
        script += u"insert into `table` (name, galka) values (%1, %2);\n"_s.arg(sqlText(names[i]),
                                                                                flags.at(i));
    if (onServer())
        script += u"insert into ticks (id) select id from `table` where galka = 1;\n"_s;
    return makeDb(script);
}

namespace {

// The galka values of the file, one digit per row in table order.
QString storedFlags(const QString& path) {
    return otherProgram(path, u"select galka from `table` order by id"_s).join(QString());
}

// Lines of the list as "name=1" or "name=0".
std::vector<std::pair<QString, bool>> flagLines(const QStringList& lines) {
    std::vector<std::pair<QString, bool>> result;
    for (const QString& line : lines)
        result.emplace_back(line.section(u'=', 0, 0), line.section(u'=', 1) == u"1"_s);
    return result;
}

// Runs "set 1", "set 0" or "store" on the cursor.
int changeFlags(TableCursor& cursor, const QString& operation, const QStringList& lines) {
    if (operation == u"store"_s)
        return cursor.storeFlags(u"galka"_s, flagLines(lines));
    return cursor.setFlags(u"galka"_s, lines, operation == u"set 1"_s);
}

} // namespace

void TestAddressDb::flags_data() {
    QTest::addColumn<QString>("operation");  // "set 1", "set 0" or "store"
    QTest::addColumn<QStringList>("stored"); // names in table order
    QTest::addColumn<QString>("before");     // galka per row
    QTest::addColumn<QStringList>("lines");  // names; for "store" each with "=1" or "=0"
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("written");
    const QStringList four{"Петров", "Сидоров", "Кузнецов", "Орлов"};
    QTest::newRow("set: every row") << u"set 1"_s << four << u"0000"_s << four << u"1111"_s << 4;
    QTest::newRow("set: rows holding the value are not written")
        << u"set 1"_s << four << u"1010"_s << four << u"1111"_s << 2;
    QTest::newRow("set: clearing") << u"set 0"_s << four << u"1011"_s << four << u"0000"_s << 3;
    QTest::newRow("set: only the rows named, letter case aside")
        << u"set 1"_s << four << u"0000"_s << QStringList{"сидоров", "ОРЛОВ"} << u"0101"_s << 2;
    QTest::newRow("set: a name twice is one row")
        << u"set 1"_s << four << u"0000"_s << QStringList{"Петров", "петров"} << u"1000"_s << 1;
    QTest::newRow("set: duplicates give the first in table order")
        << u"set 1"_s << QStringList{"Петров", "Сидоров", "СИДОРОВ"} << u"000"_s
        << QStringList{"сидоров"} << u"010"_s << 1;
    QTest::newRow("set: a name of no row is passed over")
        << u"set 1"_s << four << u"0000"_s << QStringList{"Смирнов", "Орлов Иван"} << u"0000"_s
        << 0;
    QTest::newRow("set: no names")
        << u"set 1"_s << four << u"0000"_s << QStringList{} << u"0000"_s << 0;
    QTest::newRow("store: ticks and unticks")
        << u"store"_s << four << u"0110"_s
        << QStringList{"Петров=1", "Сидоров=0", "Кузнецов=1", "Орлов=0"} << u"1010"_s << 2;
    QTest::newRow("store: nothing differs")
        << u"store"_s << four << u"0110"_s << QStringList{"Сидоров=1", "Орлов=0"} << u"0110"_s << 0;
    QTest::newRow("store: only the rows named, letter case aside")
        << u"store"_s << four << u"0000"_s << QStringList{"КУЗНЕЦОВ=1"} << u"0010"_s << 1;
    // As when each line was stored in turn: the line that differs is written, the other not.
    QTest::newRow("store: a row named twice takes the name that differs")
        << u"store"_s << four << u"0000"_s << QStringList{"Орлов=1", "орлов=0"} << u"0001"_s << 1;
    QTest::newRow("store: duplicates give the first in table order")
        << u"store"_s << QStringList{"Петров", "Сидоров", "сидоров"} << u"000"_s
        << QStringList{"СИДОРОВ=1"} << u"010"_s << 1;
    QTest::newRow("store: a name of no row is passed over")
        << u"store"_s << four << u"0000"_s << QStringList{"Смирнов=1", "Петров=1"} << u"1000"_s
        << 1;
}

void TestAddressDb::flags() {
    QFETCH(QString, operation);
    QFETCH(QStringList, stored);
    QFETCH(QString, before);
    QFETCH(QStringList, lines);
    QFETCH(QString, after);
    QFETCH(int, written);
    const QString path = makeFlagged(stored, before);
    AddressDb db;
    db.open(path);
    TableCursor cursor = openRecipients(db);
    cursor.next();
    QCOMPARE(changeFlags(cursor, operation, lines), written);
    // The cursor stays where it was.
    QCOMPARE(cursor.integer(u"id"_s), 2);
    QCOMPARE(storedFlags(path), after);
    // The rows show what the file holds, before a refresh and after it.
    TableCursor fresh = openRecipients(db);
    QCOMPARE(rowsOf(cursor), rowsOf(fresh));
    cursor.refresh();
    QCOMPARE(rowsOf(cursor), rowsOf(fresh));
}

void TestAddressDb::flagsFailures_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("cause"); // "locked" or a condition of the trigger that refuses
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message"); // %1 is the file's full path
    const QString locked = u"Файл базы данных «%1» занят другой программой (database is locked). "
                           "Попробуйте ещё раз чуть позже."_s;
    const QString refused = u"Ошибка базы данных «%1» (отказано)."_s;
    const QStringList all{"Петров", "Сидоров", "Кузнецов"};
    QTest::newRow("set: file held by another program")
        << u"set 1"_s << u"locked"_s << u"010"_s << all << u"010"_s << locked;
    // The write lock is taken even when no row needs writing.
    QTest::newRow("set: file held, every row holding the value")
        << u"set 1"_s << u"locked"_s << u"111"_s << all << u"111"_s << locked;
    QTest::newRow("set: one row refused, none stored")
        << u"set 1"_s << u"new.name = 'Кузнецов'"_s << u"000"_s << all << u"000"_s << refused;
    const QStringList mixed{"Петров=1", "Сидоров=0", "Кузнецов=1"};
    QTest::newRow("store: file held by another program")
        << u"store"_s << u"locked"_s << u"010"_s << mixed << u"010"_s << locked;
    // As at closing: nothing to store, so the file is not asked for.
    QTest::newRow("store: file held, nothing differs")
        << u"store"_s << u"locked"_s << u"101"_s << mixed << u"101"_s << QString();
    QTest::newRow("store: clearing refused, the ticks stay")
        << u"store"_s << u"new.galka = 0"_s << u"010"_s << mixed << u"111"_s << refused;
    QTest::newRow("store: ticking refused, nothing stored")
        << u"store"_s << u"new.galka = 1"_s << u"010"_s << mixed << u"010"_s << refused;
}

void TestAddressDb::flagsFailures() {
    QFETCH(QString, operation);
    QFETCH(QString, cause);
    QFETCH(QString, before);
    QFETCH(QStringList, lines);
    QFETCH(QString, after);
    QFETCH(QString, message);
    // On a server the role's ticks are rows of their own, which a refusal of ticking or of
    // clearing stops; it keeps nothing of the transaction, whichever failed.
    const QHash<QString, QString> serverRefusal{{u"new.galka = 0"_s, u"delete"_s},
                                                {u"new.galka = 1"_s, u"insert"_s}};
    if (onServer() && !serverRefusal.contains(cause))
        QSKIP("File locks and SQLite's trigger syntax are SQLite's own; not on a server");
    const QString path = makeFlagged({"Петров", "Сидоров", "Кузнецов"}, before);
    if (onServer()) {
        otherProgram(path, u"create function refuse() returns trigger language plpgsql as $$ "
                           "begin raise exception 'отказано'; end $$"_s);
        otherProgram(path, u"create trigger refuse before %1 on ticks for each row execute "
                           "procedure refuse()"_s.arg(serverRefusal.value(cause)));
        message = u"Ошибка базы данных «%1» (ERROR: отказано"_s;
        after = before;
    } else if (cause != u"locked"_s) {
        otherProgram(path, u"create trigger refuse before update of galka on `table` when %1 "
                           "begin select raise(abort, 'отказано'); end"_s.arg(cause));
    }
    AddressDb db;
    db.setBusyTimeout(200);
    db.open(path);
    TableCursor cursor = openRecipients(db);
    std::optional<ForeignLock> lock;
    if (cause == u"locked"_s) {
        lock.emplace(path, ForeignLock::Kind::Write);
        QVERIFY2(lock->held(), qPrintable(lock->error()));
    }

    const QString error = errorOf([&] { changeFlags(cursor, operation, lines); });
    if (onServer())
        QVERIFY2(error.startsWith(message.arg(path)), qPrintable(error));
    else
        QCOMPARE(error, message.isEmpty() ? QString() : message.arg(path));
    lock.reset();
    QCOMPARE(storedFlags(path), after);
    // A transaction left open would refuse the next one.
    AddressDb::Transaction next(db);
    next.commit();
    TableCursor fresh = openRecipients(db);
    QCOMPARE(rowsOf(cursor), rowsOf(fresh));
    cursor.refresh();
    QCOMPARE(rowsOf(cursor), rowsOf(fresh));
}

void TestAddressDb::sampleDatabase() {
    const QString path = makeDb(schema() + readTextFile(ENVALO_DATA_DIR "/sample.sql"));
    AddressDb db;
    db.open(path);
    const QString lineBreak = u"\r\n"_s;

    TableCursor senders(db, u"table2"_s, u"otkogo"_s, u"default"_s);
    senders.open();
    QCOMPARE(senders.rowCount(), 1);
    QVERIFY(senders.locateMark());
    QCOMPARE(senders.text(u"otkogo"_s).split(lineBreak).size(), 2);
    QCOMPARE(senders.text(u"otkyda"_s).split(lineBreak).size(), 3);
    QCOMPARE(QString::number(senders.integer(u"intyt"_s)).size(), 6);

    TableCursor recipients(db, u"table"_s, u"name"_s);
    recipients.open();
    QCOMPARE(recipients.rowCount(), 2);
    for (; !recipients.eof(); recipients.next()) {
        QCOMPARE(recipients.text(u"komy"_s).split(lineBreak).size(), 2);
        QCOMPARE(recipients.text(u"kyda"_s).split(lineBreak).size(), 3);
        QCOMPARE(QString::number(recipients.integer(u"intyda"_s)).size(), 6);
        QVERIFY(!recipients.flag(u"galka"_s));
        QCOMPARE(recipients.text(u"groups"_s), QString());
        QCOMPARE(recipients.text(u"profile"_s), u"Конверт DL"_s);
    }

    TableCursor groups(db, u"groups"_s, u"pname"_s);
    groups.open();
    QCOMPARE(groups.rowCount(), 0);
}

void TestAddressDb::serverOpen_data() {
    QTest::addColumn<QString>("script");  // run on a new database
    QTest::addColumn<QString>("change");  // what becomes of the connection text
    QTest::addColumn<QString>("message"); // %1 is the connection text; its start only
    QTest::newRow("empty database gets the tables") << QString() << QString() << QString();
    QTest::newRow("a table with other columns")
        << u"create table `groups` (id integer primary key, pname text);"_s << QString()
        << u"В таблице «groups» базы данных «%1» нет поля «check»."_s;
    QTest::newRow("older table without profile")
        << u"create table `table` (id integer primary key, name text, komy text, kyda text, "
           "intyda integer, galka integer, `groups` text);"_s
        << QString() << QString();
    QTest::newRow("no such database")
        << QString() << u"no database"_s << u"На сервере нет базы данных «envalo_none» ("_s;
    QTest::newRow("server unreachable")
        << QString() << u"no server"_s << u"Сервер базы данных «%1» недоступен ("_s;
    QTest::newRow("password in the text")
        << QString() << u"password"_s
        << u"В строке подключения к серверу базы данных не должно быть пароля: его берут из файла "
           "~/.pgpass или из переменной окружения PGPASSWORD."_s;
    QTest::newRow("no rights on the table")
        << schema() << u"reader"_s << u"Нет прав на работу с базой данных «%1» ("_s;
    // Tables of another program that happen to have our names: refused before our triggers,
    // which would break their own deletes, are added to them.
    const QString older = u"create table `table` (id integer primary key, name text, komy text, "
                          "kyda text, intyda integer, galka integer, `groups` text);"_s;
    QTest::newRow("look-alike: text ids")
        << QString(older).replace(u"id integer primary key"_s, u"id text primary key"_s)
        << QString()
        << u"В таблице «table» базы данных «%1» поле «id» имеет тип text, а нужен "
           "целочисленный (integer или bigint)."_s;
    QTest::newRow("look-alike: yes/no ticks")
        << QString(older).replace(u"galka integer"_s, u"galka boolean"_s) << QString()
        << u"В таблице «table» базы данных «%1» поле «galka» имеет тип boolean, а нужен "
           "целочисленный (integer или bigint)."_s;
    QTest::newRow("look-alike: numbered groups")
        << older + u"create table `groups` (id integer primary key, pname integer, `check` "
                   "integer);"_s
        << QString()
        << u"В таблице «groups» базы данных «%1» поле «pname» имеет тип integer, а нужен "
           "текстовый (text)."_s;
    QTest::newRow("older table with a profile of numbers")
        << QString(older).replace(u"`groups` text"_s, u"`groups` text, profile integer"_s)
        << QString()
        << u"В таблице «table» базы данных «%1» поле «profile» имеет тип integer, а нужен "
           "текстовый (text)."_s;
    QTest::newRow("varying and fixed texts, small numbers")
        << u"create table `table` (id bigint primary key, name character varying(80), komy text, "
           u"kyda "
           "text, intyda smallint, galka integer, `groups` character(20));"_s
        << QString() << QString();
}

void TestAddressDb::serverOpen() {
    if (!onServer())
        QSKIP("The server's own cases");
    QFETCH(QString, script);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QString text = makeServerDb(script);
    if (change == u"no database"_s)
        text = serverText(u"envalo_none"_s);
    else if (change == u"no server"_s)
        text = u"postgresql:///envalo?host=%1&user=nobody"_s.arg(m_dir.filePath(u"none"_s));
    else if (change == u"password"_s)
        text += u"&password=secret"_s;
    else if (change == u"reader"_s)
        text = serverText(QUrl(text).path().mid(1), m_reader);

    AddressDb db;
    const QString error = errorOf([&] {
        db.open(text);
        TableCursor(db, u"table"_s, u"name"_s).open();
    });
    const QString start = message.contains(u"%1"_s) ? message.arg(text) : message;
    QVERIFY2(message.isEmpty() ? error.isEmpty() : error.startsWith(start), qPrintable(error));
    QVERIFY2(!error.contains(u"secret"_s), qPrintable(error));
    if (!message.isEmpty()) {
        // Refused before anything was changed.
        if (change.isEmpty())
            QCOMPARE(onCatalogue(text, u"select (select count(*) from pg_catalog.pg_trigger "
                                       "where tgname like 'envalo%') + (select count(*) from "
                                       "pg_catalog.pg_class where relname = 'ticks')"_s),
                     QStringList{u"0"_s});
        return;
    }
    // The tables of an empty database are those of the shipped file; an older one stays.
    const QStringList columns = otherProgram(
        text, u"select table_name || '.' || column_name from information_schema.columns where "
              "table_schema = current_schema() order by table_name, ordinal_position"_s);
    const QStringList older{"table.id",     "table.name",  "table.komy",  "table.kyda",
                            "table.intyda", "table.galka", "table.groups"};
    const QStringList ticks{"ticks.username", "ticks.id"};
    if (!script.isEmpty()) {
        if (script.contains(u"intyda integer"_s))
            QCOMPARE(columns, older);
        return;
    }
    const QStringList all = QStringList{"groups.id", "groups.pname", "groups.check"} + older +
                            QStringList{"table.profile", "table2.id",    "table2.otkogo",
                                        "table2.otkyda", "table2.intyt", "table2.default"} +
                            ticks;
    QCOMPARE(columns, all);
}

// Failures to connect come as libpq's text alone; these are hard to bring about on a test
// server that trusts every local user. A session that ends later on is shown as one that
// ended, whatever it was doing.
void TestAddressDb::serverFailureText_data() {
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("connecting"); // or running a statement
    QTest::addColumn<QString>("message"); // its start
    const QString server =
        u"connection to server at \"db.office\" (10.0.0.5), port 5432 failed: "_s;
    const QString password = u"Сервер базы данных «%1» не принял пароль ("_s;
    const QString unreachable = u"Сервер базы данных «%1» недоступен ("_s;
    const QString ended =
        u"Связь с сервером базы данных «%1» прервалась, изменения не сохранены ("_s;
    QTest::newRow("wrong password")
        << server + u"FATAL:  password authentication failed for user \"office\""_s << QString()
        << true << password;
    QTest::newRow("wrong password, server in Russian")
        << server + u"ВАЖНО:  пользователь \"office\" не прошёл проверку подлинности (по паролю)"_s
        << QString() << true << password;
    QTest::newRow("no password anywhere")
        << server + u"fe_sendauth: no password supplied"_s << QString() << true << password;
    QTest::newRow("refused connection")
        << server + u"Connection refused"_s << QString() << true << unreachable;
    QTest::newRow("no such host")
        << u"could not translate host name \"db.office\" to address: Name or service not known"_s
        << QString() << true << unreachable;
    QTest::newRow("server starting up") << server + u"FATAL:  the database system is starting up"_s
                                        << u"57P03"_s << true << unreachable;
    QTest::newRow("no such database")
        << server + u"FATAL:  database \"office\" does not exist"_s << QString() << true
        << u"На сервере нет базы данных «office» ("_s;
    QTest::newRow("not let in")
        << server + u"FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"office\""_s
        << QString() << true << u"Нет прав на работу с базой данных «%1» ("_s;
    QTest::newRow("no right on a table")
        << u"ERROR:  permission denied for table groups"_s << u"42501"_s << false
        << u"Нет прав на работу с базой данных «%1» ("_s;
    QTest::newRow("row held by another program")
        << u"ERROR:  canceling statement due to lock timeout"_s << u"55P03"_s << false
        << u"База данных «%1» занята другой программой ("_s;
    QTest::newRow("session ended by the administrator")
        << u"FATAL:  terminating connection due to administrator command"_s << u"57P01"_s << false
        << ended;
    QTest::newRow("server stopped")
        << u"server closed the connection unexpectedly"_s << QString() << false << ended;
    QTest::newRow("server stopped, in Russian")
        << u"сервер неожиданно закрыл соединение"_s << QString() << false << ended;
    QTest::newRow("a statement after the session ended")
        << u"no connection to the server"_s << QString() << false << ended;
    QTest::newRow("network broke") << u"could not receive data from server: Connection timed out"_s
                                   << u"08006"_s << false << ended;
    // Qt's driver adds the SQLSTATE in brackets, empty ones when libpq gave none.
    QTest::newRow("server stopped, as Qt's driver gives it")
        << u"server closed the connection unexpectedly\n\tThis probably means the server "
           "terminated abnormally\n\tbefore or while processing the request.\n()"_s
        << QString() << false << ended;
    QTest::newRow("nothing said but Qt's brackets: the driver's words instead")
        << u"()"_s << QString() << false << u"Ошибка базы данных «%1» (Unable to create query)."_s;
}

void TestAddressDb::serverFailureText() {
    QFETCH(QString, said);
    QFETCH(QString, code);
    QFETCH(bool, connecting);
    QFETCH(QString, message);
    const QString text = u"postgresql://db.office/office?user=office"_s;
    const QString failure = AddressDb::failureText(
        text, QSqlError(connecting ? u"Unable to connect"_s : u"Unable to create query"_s, said,
                        connecting ? QSqlError::ConnectionError : QSqlError::StatementError, code));
    const QString start = message.contains(u"%1"_s) ? message.arg(text) : message;
    QVERIFY2(failure.startsWith(start), qPrintable(failure));
    // A reason in brackets says something or is not there.
    QVERIFY2(!failure.contains(QRegularExpression(u"\\(\\s*\\)"_s)), qPrintable(failure));
}

void TestAddressDb::twoWorkstations_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ownerFirst"); // the tables' owner works at the first workstation
    QTest::addColumn<bool>("sharing");    // each role's own ticks, changes announced
    const QString people = recipients({"Петров", "Сидоров"});
    QTest::newRow("made by the program") << schema() + people << true << true;
    QTest::newRow("older address book, opened by its owner")
        << legacySchema + people << true << true;
    QTest::newRow("older address book, no role may add to it")
        << legacySchema + people << false << false;
}

// Two connections as two workstations of an office, the second one another role's.
void TestAddressDb::twoWorkstations() {
    if (!onServer())
        QSKIP("Workstations share an address book on a server");
    QFETCH(QString, script);
    QFETCH(bool, ownerFirst);
    QFETCH(bool, sharing);
    const QString text = makeServerDb(
        script +
        u"grant all on all tables in schema public to %1;\n"
        "alter default privileges in schema public grant all on tables to %1;"_s.arg(m_clerk));
    const QString clerkText = serverText(QUrl(text).path().mid(1), m_clerk);
    AddressDb first(u"first workstation"_s);
    first.open(ownerFirst ? text : clerkText);
    AddressDb second(u"second workstation"_s);
    second.open(clerkText);
    TableCursor mine = openRecipients(first);
    TableCursor theirs = openRecipients(second);
    const auto ticks = [](TableCursor& cursor) {
        cursor.refresh();
        QString flags;
        for (cursor.first(); !cursor.eof(); cursor.next())
            flags += QString::number(cursor.integer(u"galka"_s));
        return flags;
    };

    // Two mailings prepared side by side.
    const qint64 announced = second.othersChanges();
    QCOMPARE(announced >= 0, sharing);
    mine.setFlags(u"galka"_s, {u"Петров"_s}, true);
    theirs.setFlags(u"galka"_s, {u"Сидоров"_s}, true);
    QCOMPARE(ticks(mine), sharing ? u"10"_s : u"11"_s);
    QCOMPARE(ticks(theirs), sharing ? u"01"_s : u"11"_s);
    QCOMPARE(second.othersChanges(), announced);

    // A change of the first shows at the second's next refresh; with nothing announced the
    // second reads nothing again, so a write that bypasses its cursor stays unseen.
    QSqlQuery(second.database()).exec(u"update \"table\" set kyda = 'мимо'"_s);
    theirs.refresh();
    QCOMPARE(theirs.text(u"kyda"_s), sharing ? QString() : u"мимо"_s);
    QVERIFY(mine.locate(u"Сидоров"_s));
    QVERIFY(mine.update({{u"komy"_s, u"Сидорову"_s}}));
    QVERIFY(mine.locate(u"Петров"_s));
    mine.remove();
    theirs.refresh();
    QVERIFY(!theirs.locate(u"Петров"_s));
    QVERIFY(theirs.locate(u"Сидоров"_s));
    QCOMPARE(theirs.text(u"komy"_s), u"Сидорову"_s);
    QCOMPARE(theirs.text(u"kyda"_s), u"мимо"_s);
    QCOMPARE(theirs.integer(u"galka"_s), 1);
    if (sharing) {
        QCOMPARE(second.othersChanges(), announced + 2);
        // The deleted recipient's ticks went with it.
        QCOMPARE(otherProgram(text, u"select count(*) from ticks where id not in (select id "
                                    "from `table`)"_s),
                 QStringList{u"0"_s});
    }
}

void TestAddressDb::passwordInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("held");
    QTest::newRow("URI, user and password")
        << u"postgresql://anna:secret@db.office/addresses"_s << true;
    QTest::newRow("URI, password among the parameters")
        << u"postgresql://db.office/addresses?user=anna&password=secret"_s << true;
    QTest::newRow("URI, password first") << u"postgres:///addresses?password=secret"_s << true;
    QTest::newRow("URI, the parameter's name encoded")
        << u"postgresql://db.office/addresses?pass%77ord=secret"_s << true;
    QTest::newRow("URI, beside a parameter libpq does not know")
        << u"postgresql://db.office/addresses?password=secret&colour=red"_s << true;
    QTest::newRow("URI, not valid") << u"postgresql://anna:se cret@db office/addresses"_s << true;
    QTest::newRow("key=value list")
        << u"host=db.office dbname=addresses user=anna password=secret"_s << true;
    QTest::newRow("key=value list, quoted with spaces")
        << u"host=db.office password = 'top secret'"_s << true;
    QTest::newRow("key=value list, beside a parameter libpq does not know")
        << u"host=db.office colour=red password=secret"_s << true;
    QTest::newRow("URI without password")
        << u"postgresql://db.office/addresses?user=anna"_s << false;
    QTest::newRow("URI, empty password") << u"postgresql://anna:@db.office/addresses"_s << false;
    QTest::newRow("URI, password file")
        << u"postgresql://db.office/addresses?passfile=/home/anna/.pgpass"_s << false;
    QTest::newRow("URI, a parameter holding the word")
        << u"postgresql://db.office/addresses?application_name=password%3Dsecret"_s << false;
    QTest::newRow("a file's path") << u"/home/anna/password=1/Convert.mdb"_s << false;
}

// A password in a connection text, in any of the forms libpq reads, is found, and the text is
// refused before anything is done with it, without being shown.
void TestAddressDb::passwordInText() {
    QFETCH(QString, text);
    QFETCH(bool, held);
    QCOMPARE(AddressDb::holdsPassword(text), held);
    if (!held)
        return;
    AddressDb db;
    const QString error = errorOf([&] { db.open(text); });
    QCOMPARE(error, u"В строке подключения к серверу базы данных не должно быть пароля: его "
                    "берут из файла ~/.pgpass или из переменной окружения PGPASSWORD."_s);
    QVERIFY(!db.isOpen());
}

void TestAddressDb::ownersUpgrade_data() {
    QTest::addColumn<bool>("toGroup"); // the rights given to a group the clerk is in
    QTest::newRow("rights given to the person") << false;
    QTest::newRow("rights given to the office's group") << true;
}

// An address book from before each person's ticks, with rights given as the README says (on the
// tables there are, nothing by default): its owner opening it adds the ticks, and every person
// keeps working and keeps the ticks the shared column held.
void TestAddressDb::ownersUpgrade() {
    if (!onServer())
        QSKIP("Roles and rights are the server's own");
    QFETCH(bool, toGroup);
    const QString grantee = toGroup ? m_office : m_clerk;
    const QString text = makeServerDb(
        legacySchema +
        u"insert into `table` (name, galka) values ('Петров', 1), ('Сидоров', 0), "
        "('Орлов', NULL);\n"
        "grant select, insert, update, delete on all tables in schema public to %1;\n"_s.arg(
            grantee));
    if (toGroup)
        onAdmin(u"grant %1 to %2"_s.arg(m_office, m_clerk));
    const auto revoke = qScopeGuard([&] {
        if (toGroup)
            onAdmin(u"revoke %1 from %2"_s.arg(m_office, m_clerk));
    });
    const QString clerkText = serverText(QUrl(text).path().mid(1), m_clerk);
    const auto ticks = [](TableCursor& cursor) {
        cursor.refresh();
        QString flags;
        for (cursor.first(); !cursor.eof(); cursor.next())
            flags += QString::number(cursor.integer(u"galka"_s));
        return flags;
    };

    AddressDb owner(u"owner"_s);
    owner.open(text);
    QVERIFY(owner.personalTicks(u"table"_s));
    TableCursor ownerRows = openRecipients(owner);
    QCOMPARE(ticks(ownerRows), u"100"_s);

    // The ticks table has the rights the recipients' table has, for the same roles.
    QCOMPARE(onCatalogue(text, u"select count(*) from (values ('select'), ('insert'), "
                               "('update'), ('delete'), ('truncate')) p(p) where "
                               "has_table_privilege('%1', 'ticks', p) <> "
                               "has_table_privilege('%1', '\"table\"', p) or "
                               "has_table_privilege('%2', 'ticks', p)"_s.arg(m_clerk, m_reader)),
             QStringList{u"0"_s});
    // The shared ticks went to the roles that can see them, and to no other.
    QCOMPARE(onCatalogue(text, u"select count(*) from ticks where username = '%1'"_s.arg(m_reader)),
             QStringList{u"0"_s});

    AddressDb clerk(u"clerk"_s);
    clerk.open(clerkText);
    QVERIFY(clerk.personalTicks(u"table"_s));
    TableCursor clerkRows = openRecipients(clerk);
    QCOMPARE(ticks(clerkRows), u"100"_s);
    QCOMPARE(clerkRows.setFlags(u"galka"_s, {u"Сидоров"_s}, true), 1);
    QCOMPARE(clerkRows.setFlags(u"galka"_s, {u"Петров"_s}, false), 1);
    QCOMPARE(ticks(clerkRows), u"010"_s);
    QCOMPARE(ticks(ownerRows), u"100"_s);
    // Deleting a recipient takes everybody's ticks of it, the clerk's delete too.
    QVERIFY(clerkRows.locate(u"Сидоров"_s));
    clerkRows.remove();
    QCOMPARE(onCatalogue(text, u"select count(*) from ticks where id not in (select id from "
                               "\"table\")"_s),
             QStringList{u"0"_s});
}

QTEST_GUILESS_MAIN(TestAddressDb)
#include "tst_addressdb.moc"
