#include "core/addressbook/AddressDb.h"

#include "core/UserError.h"
#include "core/addressbook/AccessBook.h"
#include "core/addressbook/SqlScript.h"

#include "ServerSchema.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace {

QString quoted(const QString& name) {
    QString inner = name;
    return u'`' + inner.replace(u'`', QStringLiteral("``")) + u'`';
}

QString serverQuoted(const QString& name) {
    QString inner = name;
    return u'"' + inner.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Column names in SQL ignore letter case. Callers mostly spell them as the table does,
// which is looked for first: the columns of every row are asked for by name.
int columnIn(const QStringList& columns, const QString& name) {
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i) == name)
            return i;
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The connection text of each connection (by name) an AddressDb has opened on a server and
// not closed since: Qt's driver takes a session that ends by itself for a closed connection.
QHash<QString, QString>& openOnServer() {
    static QHash<QString, QString> texts;
    return texts;
}

QString sessionEnded(const QString& text, const QString& said) {
    return QStringLiteral("Связь с сервером базы данных «%1» прервалась, изменения не "
                          "сохранены%2. Проверьте, что сервер работает, и откройте адресную "
                          "книгу заново.")
        .arg(text, said);
}

// Without this check QSqlQuery prints "database not open" instead of failing quietly.
void requireOpen(const QSqlDatabase& db) {
    if (db.isOpen())
        return;
    const auto server = openOnServer().constFind(db.connectionName());
    if (server != openOnServer().cend())
        throw UserError(sessionEnded(*server, QString()));
    throw UserError(QStringLiteral("База данных адресов не открыта."));
}

// Runs the statement; false when it failed, its error in the query.
bool execOn(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    // Qt's PostgreSQL driver prepares a statement as a PREPARE of its own, which the server
    // refuses for set, begin, commit and DDL; without values there is nothing to prepare for.
    if (values.isEmpty() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

QSqlQuery runOn(const QSqlDatabase& db, const QString& path, const QString& sql,
                const QVariantList& values = {}) {
    requireOpen(db);
    QSqlQuery query(db);
    if (!execOn(query, sql, values))
        throw UserError(AddressDb::failureText(path, query.lastError()));
    return query;
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Result codes of SQLite (the primary code, without the extended bits).
enum : int {
    sqliteError = 1,
    sqliteBusy = 5,
    sqliteReadOnly = 8,
    sqliteCorrupt = 11,
    sqliteCantOpen = 14,
    sqliteNotADatabase = 26,
};

QString folderInPlace(const QString& path) {
    return QStringLiteral("Вместо файла базы данных «%1» находится папка.").arg(shownPath(path));
}

QString missingFile(const QString& path) {
    return QStringLiteral("Файл базы данных «%1» не найден.").arg(shownPath(path));
}

QString emptyFile(const QString& path) {
    return QStringLiteral("Файл базы данных «%1» пуст (0 байт).").arg(shownPath(path));
}

QString missingTable(const QString& path, const QString& table) {
    if (AddressDb::isServerText(path))
        return QStringLiteral("В базе данных «%1» нет таблицы «%2».").arg(path, table);
    return QStringLiteral("В файле базы данных «%1» нет таблицы «%2».").arg(shownPath(path), table);
}

QString missingColumn(const QString& path, const QString& table, const QString& column) {
    if (AddressDb::isServerText(path))
        return QStringLiteral("В таблице «%2» базы данных «%1» нет поля «%3».")
            .arg(path, table, column);
    return QStringLiteral("В таблице «%2» файла базы данных «%1» нет поля «%3».")
        .arg(shownPath(path), table, column);
}

// A value as libpq's "key=value" list takes it: quoted, so that a space or a quote in it cannot
// start another parameter (a password among them). Qt's driver turns ';' into spaces.
QString conninfoValue(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// Where libpq is to connect, from a connection text in its URI form.
struct ServerTarget {
    QString host;
    int port = -1;
    QString database;
    QString user;
    // Other libpq parameters of the text (sslmode, connect_timeout, ...), as "key=value".
    QStringList options;
};

ServerTarget serverTarget(const QString& text) {
    AddressDb::refusePassword(text);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        const QString reason = url.errorString().simplified();
        throw UserError(
            QStringLiteral("Строка подключения к серверу базы данных «%1» записана "
                           "неверно%2.")
                .arg(text, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    }
    QUrlQuery query(url);
    ServerTarget target;
    target.host = url.host(QUrl::FullyDecoded);
    target.port = url.port(-1);
    target.database = url.path(QUrl::FullyDecoded).mid(1);
    target.user = url.userName(QUrl::FullyDecoded);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (key == u"host")
            target.host = value;
        else if (key == u"port")
            target.port = value.toInt();
        else if (key == u"dbname")
            target.database = value;
        else if (key == u"user")
            target.user = value;
        else
            target.options.append(key + u'=' + conninfoValue(value));
    }
    return target;
}

// The server's announcements of changes, on the channel the tables' trigger uses.
const QString announcementChannel = QStringLiteral("envalo_changes");

// libpq's connection under Qt's driver, for what the driver does not offer.
PGconn* serverConnection(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt names the type as libpq's header declares it.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// libpq reports a failure to connect by its text alone, without an SQLSTATE; the server's
// part of it may be in Russian when the server speaks Russian.
QString serverFailureText(const QString& text, const QSqlError& error) {
    // Qt's driver puts the SQLSTATE in brackets after libpq's text, and empty ones when libpq
    // gave none (a session that ended, say): they say nothing.
    static const QRegularExpression noCode(QStringLiteral("\\s*\\(\\s*\\)$"));
    QString engine = error.databaseText().simplified().remove(noCode);
    if (engine.isEmpty())
        engine = error.driverText().simplified().remove(noCode);
    const QString said = engine.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(engine);
    const QString code = error.nativeErrorCode();
    const auto says = [&engine](std::initializer_list<const char*> parts) {
        return std::any_of(parts.begin(), parts.end(), [&engine](const char* part) {
            return engine.contains(QString::fromUtf8(part), Qt::CaseInsensitive);
        });
    };
    const bool missing = says({"does not exist", "не существует"});
    if (code == u"28P01" || says({"password authentication failed", "no password supplied",
                                  "проверку подлинности (по паролю)", "пароль не указан"}))
        return QStringLiteral("Сервер базы данных «%1» не принял пароль%2. Пароль берётся из файла "
                              "~/.pgpass или из переменной окружения PGPASSWORD.")
            .arg(text, said);
    if (code == u"3D000" || (missing && says({"database \"", "база данных \""})))
        return QStringLiteral("На сервере нет базы данных «%1»%2.")
            .arg(QUrl(text).path(QUrl::FullyDecoded).mid(1), said);
    if (missing && says({"role \"", "роль \""}))
        return QStringLiteral("Сервер базы данных «%1» не знает такого пользователя%2.")
            .arg(text, said);
    if (code == u"42501" || code == u"28000" ||
        says({"permission denied", "pg_hba.conf", "нет доступа", "доступ запрещён"}))
        return QStringLiteral("Нет прав на работу с базой данных «%1»%2. Права даёт "
                              "администратор сервера.")
            .arg(text, said);
    if (code == u"42P01") {
        static const QRegularExpression relation(QStringLiteral("\"([^\"]+)\""));
        if (const auto match = relation.match(engine); match.hasMatch())
            return missingTable(text, match.captured(1));
    }
    if (code == u"25006")
        return QStringLiteral("База данных «%1» открыта только для чтения, изменения не "
                              "сохранены%2.")
            .arg(text, said);
    if (code == u"55P03" || code == u"40P01")
        return QStringLiteral("База данных «%1» занята другой программой%2. Попробуйте ещё раз "
                              "чуть позже.")
            .arg(text, said);
    // A session that ends after it was opened (the server stopped or restarted, an administrator
    // ended it, the network broke) takes the transaction it was in with it. libpq's own words
    // come in the language of the user's locale.
    if (error.type() != QSqlError::ConnectionError &&
        (code.startsWith(u"08") || code.startsWith(u"57P") ||
         (code.isEmpty() &&
          says({"server closed the connection", "no connection to the server",
                "terminating connection", "could not receive data from server",
                "could not send data to server", "connection to server was lost",
                "сервер неожиданно закрыл соединение", "нет соединения с сервером",
                "не удалось получить данные с сервера", "не удалось передать данные серверу"}))))
        return sessionEnded(text, said);
    if (code.startsWith(u"08") || code == u"57P03" ||
        (code.isEmpty() &&
         says({"could not connect", "connection to server", "connection refused",
               "no such file or directory", "could not translate host name", "timeout expired",
               "server closed the connection", "no connection to the server"})))
        return QStringLiteral("Сервер базы данных «%1» недоступен%2. Проверьте, что сервер "
                              "запущен и строка подключения верна.")
            .arg(text, said);
    return QStringLiteral("Ошибка базы данных «%1»%2.").arg(text, said);
}

// What a column of the address book holds on a server.
enum class ColumnKind { Integer, Text };

struct ServerColumn {
    QString name;
    ColumnKind kind;
    // profile is not required: createcolumn() adds it to an address book from before profiles.
    bool required = true;
};

// The columns each table of the address book has on a server, with what they hold.
const std::map<QString, std::vector<ServerColumn>>& serverColumns() {
    using enum ColumnKind;
    static const std::map<QString, std::vector<ServerColumn>> columns{
        {QStringLiteral("table"),
         {{QStringLiteral("id"), Integer},
          {QStringLiteral("name"), Text},
          {QStringLiteral("komy"), Text},
          {QStringLiteral("kyda"), Text},
          {QStringLiteral("intyda"), Integer},
          {QStringLiteral("galka"), Integer},
          {QStringLiteral("groups"), Text},
          {QStringLiteral("profile"), Text, false}}},
        {QStringLiteral("table2"),
         {{QStringLiteral("id"), Integer},
          {QStringLiteral("otkogo"), Text},
          {QStringLiteral("otkyda"), Text},
          {QStringLiteral("intyt"), Integer},
          {QStringLiteral("default"), Integer}}},
        {QStringLiteral("groups"),
         {{QStringLiteral("id"), Integer},
          {QStringLiteral("pname"), Text},
          {QStringLiteral("check"), Integer}}},
        {QStringLiteral("ticks"),
         {{QStringLiteral("username"), Text}, {QStringLiteral("id"), Integer}}},
    };
    return columns;
}

// Whether a column of this type (as the server names it) holds what the program stores: any
// width of integer, any text. A fixed-length text comes back padded, which the cursors allow for.
bool holds(ColumnKind kind, const QString& type) {
    if (kind == ColumnKind::Integer)
        return type == u"integer" || type == u"bigint" || type == u"smallint";
    return type == u"text" || type.startsWith(u"character varying") ||
           type.startsWith(u"character");
}

// The tables of the address book a database has, each column with its type.
using ServerTables = QHash<QString, QHash<QString, QString>>;

// The catalogue rather than information_schema: it lists tables the role may not read as well,
// and a refusal then names the missing right instead of the table.
ServerTables serverTablesOf(const QSqlDatabase& db, const QString& text) {
    ServerTables present;
    QSqlQuery columns = runOn(
        db, text,
        QStringLiteral("select c.relname, a.attname, pg_catalog.format_type(a.atttypid, "
                       "a.atttypmod) from pg_catalog.pg_class c join pg_catalog.pg_attribute a on "
                       "a.attrelid = c.oid where c.relkind in ('r', 'p', 'v') and a.attnum > 0 and "
                       "not a.attisdropped and pg_catalog.pg_table_is_visible(c.oid) and "
                       "c.relname in ('table', 'table2', 'groups', 'ticks')"));
    while (columns.next())
        present[columns.value(0).toString()].insert(columns.value(1).toString(),
                                                    columns.value(2).toString());
    return present;
}

QString wrongType(const QString& text, const QString& table, const QString& column,
                  const QString& type, ColumnKind kind) {
    return QStringLiteral("В таблице «%2» базы данных «%1» поле «%3» имеет тип %4, а нужен %5.")
        .arg(text, table, column, type,
             kind == ColumnKind::Integer ? QStringLiteral("целочисленный (integer или bigint)")
                                         : QStringLiteral("текстовый (text)"));
}

// Every table of the address book the database has must have our columns with what they hold,
// or the program's writes, its triggers among them, would fail on it.
void requireServerColumns(const QString& text, const ServerTables& present) {
    for (const auto& [table, columns] : serverColumns()) {
        const auto found = present.constFind(table);
        if (found == present.cend())
            continue;
        for (const ServerColumn& column : columns) {
            const auto type = found->constFind(column.name);
            if (type == found->cend()) {
                if (column.required)
                    throw UserError(missingColumn(text, table, column.name));
                continue;
            }
            if (!holds(column.kind, *type))
                throw UserError(wrongType(text, table, column.name, *type, column.kind));
        }
    }
}

// Adds data/sharing-postgresql.sql to the address book, within the transaction open; throws on
// the first failure. A ticks table made here is the recipients' table's peer: it gets the same
// owner and the same rights, so that every role that works with the recipients can tick them,
// and each role that can see the recipients starts with the ticks their shared column holds.
void addSharingTables(const QSqlDatabase& db, const QString& text, bool ticksThere) {
    for (const QString& statement : sqlStatements(QString::fromUtf16(serverSharing)))
        runOn(db, text, statement);
    if (ticksThere)
        return;
    const QString recipients = QStringLiteral("cast('\"table\"' as regclass)");
    QSqlQuery owner =
        runOn(db, text,
              QStringLiteral("select pg_catalog.quote_ident(pg_catalog.pg_get_userbyid("
                             "relowner)), pg_catalog.pg_get_userbyid(relowner) = "
                             "current_user from pg_catalog.pg_class where oid = %1")
                  .arg(recipients));
    if (owner.next() && !owner.value(1).toBool())
        runOn(db, text,
              QStringLiteral("alter table ticks owner to %1").arg(owner.value(0).toString()));
    QStringList grants;
    QSqlQuery rights =
        runOn(db, text,
              QStringLiteral("select a.privilege_type, case when a.grantee = 0 then 'public' else "
                             "pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) end, "
                             "a.is_grantable from pg_catalog.pg_class c cross join "
                             "pg_catalog.aclexplode(c.relacl) a where c.oid = %1 and a.grantee <> "
                             "c.relowner")
                  .arg(recipients));
    while (rights.next())
        grants.append(
            QStringLiteral("grant %1 on ticks to %2%3")
                .arg(rights.value(0).toString(), rights.value(1).toString(),
                     rights.value(2).toBool() ? QStringLiteral(" with grant option") : QString()));
    for (const QString& grant : std::as_const(grants))
        runOn(db, text, grant);
    runOn(db, text,
          QStringLiteral("insert into ticks (username, id) select r.rolname, t.id from \"table\" t "
                         "cross join pg_catalog.pg_roles r where coalesce(t.galka, 0) <> 0 and "
                         "r.rolcanlogin and pg_catalog.has_table_privilege(r.oid, %1, 'select') "
                         "on conflict do nothing")
              .arg(recipients));
}

} // namespace

bool AddressDb::holdsPassword(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!isServerText(trimmed) && QFileInfo::exists(trimmed))
        return false;
    // libpq's own reading of the text, in either of its forms: "postgresql://user:secret@host/db",
    // "...?password=secret" (its name encoded or not), "host=db password=secret".
    char* failure = nullptr;
    PQconninfoOption* options = PQconninfoParse(trimmed.toUtf8().constData(), &failure);
    if (failure)
        PQfreemem(failure);
    if (options) {
        bool held = false;
        for (const PQconninfoOption* option = options; option->keyword; ++option) {
            if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
                held = true;
        }
        PQconninfoFree(options);
        return held;
    }
    // A text libpq does not take (an unknown parameter beside the password, say) may still
    // carry one.
    if (isServerText(trimmed)) {
        const QUrl url(trimmed);
        if (!url.password(QUrl::FullyDecoded).isEmpty())
            return true;
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        return std::any_of(items.cbegin(), items.cend(), [](const auto& item) {
            return item.first == u"password" && !item.second.isEmpty();
        });
    }
    static const QRegularExpression keyword(QStringLiteral("(^|\\s)password\\s*=\\s*[^\\s]"));
    return keyword.match(trimmed).hasMatch();
}

void AddressDb::refusePassword(const QString& text) {
    // A password kept in the settings file would be readable by anyone who can read the file;
    // the message leaves the text out, so that it is not written anywhere either.
    if (holdsPassword(text))
        throw UserError(QStringLiteral("В строке подключения к серверу базы данных не должно быть "
                                       "пароля: его берут из файла ~/.pgpass или из переменной "
                                       "окружения PGPASSWORD."));
}

bool AddressDb::isServerText(const QString& target) {
    return target.startsWith(QLatin1String("postgresql://")) ||
           target.startsWith(QLatin1String("postgres://"));
}

QString AddressDb::failureText(const QString& path, const QSqlError& error) {
    if (isServerText(path))
        return serverFailureText(path, error);
    QString engine = error.databaseText().trimmed();
    if (engine.isEmpty())
        engine = error.driverText().trimmed();
    // SQLite's words in brackets, for whoever helps the user; they carry no period of
    // their own, so the sentence ends after them.
    const QString said = engine.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(engine);
    const QString file = shownPath(path);
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return QStringLiteral("Ошибка базы данных «%1»%2.").arg(file, said);

    switch (code) {
    case sqliteBusy:
        return QStringLiteral("Файл базы данных «%1» занят другой программой%2. Попробуйте ещё раз "
                              "чуть позже.")
            .arg(file, said);
    case sqliteReadOnly: {
        // Writing needs the file and, for SQLite's journal beside it, its folder.
        const QFileInfo info(path);
        if (info.exists() && !info.isWritable())
            return QStringLiteral("Файл базы данных «%1» защищён от записи, изменения не "
                                  "сохранены%2.")
                .arg(file, said);
        if (info.exists() && !QFileInfo(info.absolutePath()).isWritable())
            return QStringLiteral("Папка файла базы данных «%1» защищена от записи, изменения "
                                  "не сохранены%2.")
                .arg(file, said);
        return QStringLiteral("База данных «%1» открыта только для чтения, изменения не "
                              "сохранены%2.")
            .arg(file, said);
    }
    case sqliteCantOpen:
        if (const QFileInfo info(path); info.exists() && !info.isReadable())
            return QStringLiteral("Нет права на чтение файла базы данных «%1»%2.").arg(file, said);
        return QStringLiteral("Не удаётся открыть файл базы данных «%1»%2.").arg(file, said);
    case sqliteCorrupt:
        return QStringLiteral("Файл базы данных «%1» повреждён%2.").arg(file, said);
    case sqliteNotADatabase:
        if (isAccessFile(path))
            return QStringLiteral("Файл «%1» — база данных Microsoft Access (Jet); программа "
                                  "работает только с базами SQLite.")
                .arg(file);
        return QStringLiteral("Файл «%1» не является базой данных адресов%2.").arg(file, said);
    case sqliteError: {
        static const QString noSuchTable = QStringLiteral("no such table: ");
        if (engine.startsWith(noSuchTable))
            return missingTable(path, engine.mid(noSuchTable.size()));
        break;
    }
    default:
        break;
    }
    return QStringLiteral("Ошибка базы данных «%1»%2.").arg(file, said);
}

namespace {

// SQLite stores a yes/no as 0/1; keeping the bound value as the file holds it
// makes text() read the same before and after a refresh.
QVariant storable(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return QVariant(qint64(value.toBool() ? 1 : 0));
    return value;
}

} // namespace

const QStringList& AddressDb::addressTables() {
    static const QStringList tables{QStringLiteral("table"), QStringLiteral("table2"),
                                    QStringLiteral("groups")};
    return tables;
}

AddressDb::AddressDb(QString connectionName)
    : m_connectionName(std::move(connectionName)), m_changes(changesOf(m_connectionName)) {}

AddressDb::Changes& AddressDb::changesOf(const QString& connectionName) {
    // A map keeps its entries in place, so each AddressDb holds on to its own.
    static std::map<QString, Changes> changes;
    return changes[connectionName];
}

AddressDb::~AddressDb() {
    close();
    // Every QSqlDatabase handle is a temporary here, so Qt finds the connection unused.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void AddressDb::open(const QString& path, const QStringList& tables, Access access) {
    refusePassword(path);
    if (isServerText(path)) {
        openServer(path, tables, access);
        return;
    }
    const bool readOnly = access == Access::ReadOnly;
    close();
    m_backend = Backend::File;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // SQLite would call each of these "unable to open" or take an empty file for an
    // empty database; the user is told what is there instead.
    const QFileInfo file(absolute);
    if (file.isDir())
        throw UserError(folderInPlace(absolute));
    if (!file.exists())
        throw UserError(missingFile(absolute));
    // An empty file beside a write-ahead log may still hold a database in the log.
    if (file.size() == 0 && QFileInfo(absolute + QStringLiteral("-wal")).size() == 0)
        throw UserError(emptyFile(absolute));
    {
        QSqlDatabase db = connection(QStringLiteral("QSQLITE"));
        // mode=rw or ro: SQLite refuses a missing file instead of creating an empty one.
        // An encoded URI keeps '#', '?', '%' and spaces part of the file name.
        // The busy timeout is in force from the first statement on, the probe included.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout));
        db.setDatabaseName(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) +
                           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        if (!db.open())
            throw UserError(failureText(absolute, db.lastError()));

        try {
            // SQLite reads the file only on the first query: a text file or a
            // truncated copy is found out here, before anything is written.
            int schemaObjects = 0;
            {
                QSqlQuery probe =
                    runOn(db, absolute, QStringLiteral("select count(*) from sqlite_master"));
                if (!probe.next())
                    throw UserError(failureText(absolute, probe.lastError()));
                schemaObjects = probe.value(0).toInt();
            }
            // A file that lacks a table is refused before anything is written to it.
            for (const QString& table : tables) {
                QSqlQuery query = runOn(
                    db, absolute,
                    QStringLiteral(
                        "select 1 from sqlite_master where type='table' and name=? collate nocase"),
                    {table});
                if (!query.next())
                    throw UserError(missingTable(absolute, table));
            }
            // Switching to WAL writes the header, which would turn an empty file
            // into a database; it fails in a read-only folder, where the file is
            // still usable in its own journal mode.
            if (schemaObjects > 0 && access == Access::ReadWrite) {
                try {
                    runOn(db, absolute, QStringLiteral("pragma journal_mode=WAL"));
                } catch (const UserError&) {
                }
            }
            runOn(db, absolute, QStringLiteral("pragma synchronous=NORMAL"));
            // Up to 64 MB of pages, so that a walk writing row after row in list order finds
            // an office's whole address book in memory rather than reading it page by page.
            runOn(db, absolute, QStringLiteral("pragma cache_size=-65536"));
        } catch (const UserError&) {
            // Closing also removes the -wal and -shm SQLite made for a truncated WAL file.
            db.close();
            throw;
        }
    }
    m_path = absolute;
    ++m_changes.opened;
}

void AddressDb::openServer(const QString& text, const QStringList& tables, Access access) {
    close();
    m_backend = Backend::Server;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw UserError(QStringLiteral("Для базы данных на сервере PostgreSQL нужен драйвер Qt "
                                       "для PostgreSQL (пакет libqt6sql6-psql)."));
    const ServerTarget target = serverTarget(text);
    {
        QSqlDatabase db = connection(QStringLiteral("QPSQL"));
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setDatabaseName(target.database);
        db.setUserName(target.user);
        // An empty password lets libpq take it from ~/.pgpass or PGPASSWORD.
        db.setPassword(QString());
        db.setConnectOptions(target.options.join(u';'));
        if (!db.open())
            throw UserError(failureText(text, db.lastError()));
        try {
            // A row another session is writing is waited for as long as SQLite waits for the
            // file.
            runOn(db, text, QStringLiteral("set lock_timeout = %1").arg(m_busyTimeout));
            if (access == Access::ReadOnly)
                runOn(db, text, QStringLiteral("set default_transaction_read_only = on"));

            // The tables are looked at and changed in one transaction: nothing is changed before
            // every check has passed, and every change stays or none does.
            const bool mayChange = access != Access::ReadOnly;
            if (mayChange)
                runOn(db, text, QStringLiteral("begin"));
            ServerTables present = serverTablesOf(db, text);
            requireServerColumns(text, present);
            const bool empty =
                std::none_of(addressTables().cbegin(), addressTables().cend(),
                             [&present](const QString& table) { return present.contains(table); });
            bool changed = false;
            if (empty && mayChange) {
                for (const QString& statement : sqlStatements(QString::fromUtf16(serverSchema)))
                    runOn(db, text, statement);
                addSharingTables(db, text, false);
                present = serverTablesOf(db, text);
                changed = true;
            }
            for (const QString& table : tables) {
                if (!present.contains(table))
                    throw UserError(missingTable(text, table));
            }
            if (present.contains(QStringLiteral("table")))
                changed =
                    addSharing(db, text, present.contains(QStringLiteral("ticks")), mayChange) ||
                    changed;
            // Without the tables just made there was nothing to share either.
            if (empty)
                m_beforeSchemaChanges = {false, false};
            // A program that must leave the address book as it was unless it stores something
            // (a copy, a trial import) keeps the changes open: its own transaction takes them
            // over, and they go with it when it is rolled back.
            if (changed && access == Access::ReadWriteAsIs)
                m_schemaPending = true;
            else if (mayChange)
                runOn(db, text, QStringLiteral("commit"));
        } catch (const UserError&) {
            db.close();
            throw;
        }
    }
    m_path = text;
    openOnServer().insert(m_connectionName, text);
    ++m_changes.opened;
}

bool AddressDb::addSharing(const QSqlDatabase& db, const QString& text, bool ticks, bool mayAdd) {
    const auto announced = [&db, &text] {
        QSqlQuery triggers = runOn(
            db, text,
            QStringLiteral("select count(distinct c.relname) from pg_catalog.pg_trigger t join "
                           "pg_catalog.pg_class c on c.oid = t.tgrelid where t.tgname = "
                           "'envalo_changed' and pg_catalog.pg_table_is_visible(c.oid) and "
                           "c.relname in ('table', 'table2', 'groups')"));
        return triggers.next() && triggers.value(0).toInt() == 3;
    };
    m_personalTicks = ticks;
    m_announced = announced();
    m_beforeSchemaChanges = {m_personalTicks, m_announced};
    bool added = false;
    if ((!m_personalTicks || !m_announced) && mayAdd) {
        // Only the tables' owner may add triggers: for anyone else the address book stays
        // as it is, its ticks shared and its changes seen only by reading.
        runOn(db, text, QStringLiteral("savepoint envalo_sharing"));
        try {
            addSharingTables(db, text, m_personalTicks);
            runOn(db, text, QStringLiteral("release savepoint envalo_sharing"));
            m_personalTicks = true;
            m_announced = true;
            added = true;
        } catch (const UserError&) {
            runOn(db, text, QStringLiteral("rollback to savepoint envalo_sharing"));
        }
    }
    if (m_announced)
        runOn(db, text, QStringLiteral("listen %1").arg(announcementChannel));
    return added;
}

QSqlDatabase AddressDb::connection(const QString& driver) {
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.driverName() == driver)
                return db;
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    return QSqlDatabase::addDatabase(driver, m_connectionName);
}

QString AddressDb::quoted(const QString& name) const {
    return onServer() ? serverQuoted(name) : ::quoted(name);
}

void AddressDb::setBusyTimeout(int milliseconds) {
    m_busyTimeout = milliseconds;
    if (!isOpen())
        return;
    if (onServer())
        run(QStringLiteral("set lock_timeout = %1").arg(milliseconds));
    else
        run(QStringLiteral("pragma busy_timeout=%1").arg(milliseconds));
}

QSqlQuery AddressDb::run(const QString& sql, const QVariantList& values) {
    if (!onServer())
        return runOn(database(), m_path, sql, values);
    const QSqlDatabase db = database();
    requireOpen(db);
    QSqlQuery query(db);
    if (!execOn(query, sql, values)) {
        const QString failure = failureText(m_path, query.lastError());
        // A server refuses everything but the rollback in a transaction that failed, freeing
        // the statement included; and one whose session ended frees nothing.
        if (m_transactions > 0 || m_schemaPending || !values.isEmpty())
            m_failedStatements.push_back(std::move(query));
        throw UserError(failure);
    }
    return query;
}

void AddressDb::fail(const QSqlError& error) const {
    throw UserError(failureText(m_path, error));
}

bool AddressDb::serverSessionGone() const {
    return onServer() && QSqlDatabase::contains(m_connectionName) && !isOpen();
}

bool AddressDb::sessionEnded() const {
    return serverSessionGone() && openOnServer().contains(m_connectionName);
}

void AddressDb::close() {
    // Kept statements belong to the connection and end with it. Qt's driver frees each one on
    // the server as it is let go of, and says on stderr that it could not once the session has
    // ended, though the server freed them with the session; without the driver it sends
    // nothing.
    if (serverSessionGone())
        QSqlDatabase::removeDatabase(m_connectionName);
    m_statements.clear();
    m_failedStatements.clear();
    m_transactions = 0;
    m_schemaPending = false;
    m_personalTicks = false;
    m_announced = false;
    m_announcements.clear();
    openOnServer().remove(m_connectionName);
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::database(m_connectionName, false).close();
    m_path.clear();
    ++m_changes.opened;
}

bool AddressDb::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase AddressDb::database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool AddressDb::createcolumn() {
    if (!isOpen())
        return false;
    ++m_changes.writes;
    QSqlQuery query(database());
    return query.exec(
        QStringLiteral("alter table %1 add profile text").arg(quoted(QStringLiteral("table"))));
}

void AddressDb::resetProfiles(const QString& profile) {
    exec(QStringLiteral("update %1 set profile=?").arg(quoted(QStringLiteral("table"))), {profile});
}

void AddressDb::renameProfile(const QString& newName, const QString& oldName) {
    exec(QStringLiteral("update %1 set profile=? where profile=?")
             .arg(quoted(QStringLiteral("table"))),
         {newName, oldName});
}

void AddressDb::removeProfile(const QString& first, const QString& gone) {
    exec(QStringLiteral("update %1 set profile=? where profile=?")
             .arg(quoted(QStringLiteral("table"))),
         {first, gone});
}

QSqlQuery& AddressDb::prepared(const QString& sql) {
    const QSqlDatabase db = database();
    requireOpen(db);
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return *found;
    // The few shapes of statement the windows write; a bound keeps odd callers from piling up.
    constexpr qsizetype keptStatements = 32;
    if (m_statements.size() >= keptStatements)
        m_statements.clear();
    QSqlQuery query(db);
    if (!query.prepare(sql))
        fail(query.lastError());
    return *m_statements.insert(sql, std::move(query));
}

void AddressDb::write(const QString& sql, const QVariantList& values) {
    ++m_changes.writes;
    // Without values there is nothing to bind, and a server takes no PREPARE of some statements.
    if (values.isEmpty()) {
        run(sql);
        return;
    }
    QSqlQuery& query = prepared(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    if (!query.exec())
        fail(query.lastError());
    // Leaves no statement running that would hold the file.
    query.finish();
}

void AddressDb::exec(const QString& sql, const QVariantList& values) {
    ++m_changes.writes;
    run(sql, values);
}

qint64 AddressDb::dataVersion(const QString& table) {
    if (!isOpen())
        return -1;
    if (onServer()) {
        if (!m_announced || !takeAnnouncements())
            return -1;
        return m_announcements.value(table);
    }
    QSqlQuery& query = prepared(QStringLiteral("pragma data_version"));
    qint64 version = -1;
    if (query.exec() && query.next())
        version = query.value(0).toLongLong();
    // Leaves no statement running that would hold the file.
    query.finish();
    return version;
}

qint64 AddressDb::othersChanges() {
    if (!isOpen() || !onServer() || !m_announced || !takeAnnouncements())
        return -1;
    qint64 total = 0;
    for (const qint64 count : std::as_const(m_announcements))
        total += count;
    return total;
}

bool AddressDb::takeAnnouncements() {
    // A server delivers what was committed before a statement by the time it answers it.
    QSqlQuery& query = prepared(QStringLiteral("select 1"));
    const bool answered = query.exec();
    query.finish();
    PGconn* connection = serverConnection(database());
    if (!answered || !connection)
        return false;
    PQconsumeInput(connection);
    const int own = PQbackendPID(connection);
    while (PGnotify* note = PQnotifies(connection)) {
        // Our own writes the cursors hold already.
        if (note->be_pid != own && announcementChannel == QLatin1String(note->relname))
            ++m_announcements[QString::fromUtf8(note->extra)];
        PQfreemem(note);
    }
    return true;
}

bool AddressDb::personalTicks(const QString& table) const {
    return m_personalTicks && table == u"table";
}

// "begin immediate" takes the write lock at once, waiting out the busy timeout;
// a plain "begin" that reads first fails at its first write, without waiting,
// when another program wrote meanwhile. A server locks row by row as they are written.
AddressDb::Transaction::Transaction(AddressDb& db) : m_db(db) {
    m_inner = m_db.m_transactions > 0;
    if (!m_inner && m_db.m_schemaPending) {
        m_db.m_schemaPending = false;
        m_schema = true;
    } else if (!m_inner) {
        m_db.run(m_db.onServer() ? QStringLiteral("begin") : QStringLiteral("begin immediate"));
    }
    ++m_db.m_transactions;
}

AddressDb::Transaction::~Transaction() {
    if (m_db.m_transactions > 0)
        --m_db.m_transactions;
    if (m_done || m_inner)
        return;
    // Undoes writes that cursors already hold.
    ++m_db.m_changes.writes;
    if (m_schema)
        std::tie(m_db.m_personalTicks, m_db.m_announced) = m_db.m_beforeSchemaChanges;
    bool open = false;
    {
        QSqlDatabase db = m_db.database();
        open = db.isOpen();
        if (open)
            db.rollback();
    }
    // On a session that ended they wait for close(), which lets them go without a word.
    if (open)
        m_db.m_failedStatements.clear();
}

void AddressDb::Transaction::commit() {
    if (m_done)
        return;
    if (m_inner) {
        m_done = true;
        return;
    }
    QSqlDatabase db = m_db.database();
    requireOpen(db);
    if (!db.commit())
        m_db.fail(db.lastError());
    m_done = true;
}

TableCursor::TableCursor(AddressDb& db, QString table, QString nameColumn, QString markColumn)
    : m_db(db), m_table(std::move(table)), m_nameColumn(std::move(nameColumn)),
      m_markColumn(std::move(markColumn)) {}

void TableCursor::open() {
    // A read that fails (another program holding the whole file, say) leaves the rows as
    // last read: they are still the best account of what the file holds.
    const QSqlDatabase db = m_db.database();
    requireOpen(db);
    // Taken before the rows are read: a commit by another program in between only makes
    // the next refresh read again.
    const ReadState read{m_db.m_changes.opened, m_db.m_changes.writes, m_db.dataVersion(m_table)};
    const bool personal = m_db.personalTicks(m_table);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The role's own ticks come last, in place of the row's shared column.
    const QString sql =
        personal ? QStringLiteral("select t.*, k.id is not null from %1 t left join ticks k on "
                                  "k.id = t.id and k.username = current_user order by t.id")
                       .arg(m_db.quoted(m_table))
                 : QStringLiteral("select * from %1 order by id").arg(m_db.quoted(m_table));
    if (!query.exec(sql))
        m_db.fail(query.lastError());

    const QSqlRecord record = query.record();
    const int columnCount = record.count() - (personal ? 1 : 0);
    QStringList columns;
    columns.reserve(columnCount);
    for (int i = 0; i < columnCount; ++i)
        columns.append(record.fieldName(i));
    const int idColumn = columnIn(columns, QStringLiteral("id"));
    const int nameIndex = columnIn(columns, m_nameColumn);
    const int markIndex = columnIn(columns, m_markColumn);
    for (const auto& [name, at] :
         {std::pair(QStringLiteral("id"), idColumn), std::pair(m_nameColumn, nameIndex),
          std::pair(m_markColumn, markIndex)}) {
        if (!name.isEmpty() && at < 0)
            throw UserError(missingColumn(m_db.path(), m_table, name));
    }

    const int personalIndex = personal ? columnIn(columns, QStringLiteral("galka")) : -1;
    std::vector<Row> rows;
    rows.reserve(m_rows.capacity());
    while (query.next()) {
        Row row;
        row.values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.values.append(query.value(i));
        if (personalIndex >= 0)
            row.values[personalIndex] = qint64(query.value(columnCount).toBool() ? 1 : 0);
        row.id = row.values.at(idColumn).toLongLong();
        rows.push_back(std::move(row));
    }
    if (query.lastError().isValid())
        m_db.fail(query.lastError());

    m_kept = keptValues(columns);
    // The role's tick, read as 0 or 1.
    if (personalIndex >= 0 && !m_kept.empty())
        m_kept[size_t(personalIndex)] = Kept::Integer;
    m_updateStatements.clear();
    m_byName.clear();
    m_read = read;
    m_columns = std::move(columns);
    m_idColumn = idColumn;
    m_nameIndex = nameIndex;
    m_markIndex = markIndex;
    m_personalIndex = personalIndex;
    m_rows = std::move(rows);
    m_live = int(m_rows.size());
    if (m_nameIndex >= 0) {
        m_byName.reserve(m_live);
        for (int i = 0; i < m_live; ++i)
            index(i);
    }
    m_pos = 0;
    m_open = true;
}

void TableCursor::close() {
    m_open = false;
    m_columns.clear();
    m_updateStatements.clear();
    m_kept.clear();
    m_read = {};
    m_idColumn = m_nameIndex = m_markIndex = m_personalIndex = -1;
    m_rows.clear();
    m_byName.clear();
    m_pos = 0;
    m_live = 0;
}

void TableCursor::refresh() {
    // Reading a large table again costs far more than asking SQLite whether it changed.
    if (readIsCurrent() && m_live == int(m_rows.size()) && m_read.dataVersion >= 0 &&
        m_db.dataVersion(m_table) == m_read.dataVersion) {
        m_pos = 0;
        return;
    }
    open();
}

bool TableCursor::readIsCurrent() const {
    return m_open && m_read.opened == m_db.m_changes.opened &&
           m_read.writes == m_db.m_changes.writes;
}

void TableCursor::noteWrite(bool mirroredExactly, bool wasCurrent) {
    if (mirroredExactly && wasCurrent)
        m_read.writes = m_db.m_changes.writes;
}

// How SQLite stores a value in a column of this declared type (its type affinity).
TableCursor::Kept TableCursor::keptFor(const QString& declared) {
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return Kept::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return Kept::Text;
    return Kept::Unsure;
}

std::vector<TableCursor::Kept> TableCursor::keptValues(const QStringList& columns) const {
    if (m_db.onServer())
        return serverKeptValues(columns);
    const QSqlDatabase db = m_db.database();
    // A trigger may change other rows or columns, and a unique index with REPLACE may
    // remove rows: then only a read shows what a write did.
    QSqlQuery others(db);
    others.setForwardOnly(true);
    if (!others.prepare(QStringLiteral("select count(*) from sqlite_master where type in "
                                       "('trigger', 'index') and tbl_name=? collate nocase")))
        return {};
    others.addBindValue(m_table);
    if (!others.exec() || !others.next() || others.value(0).toLongLong() != 0)
        return {};
    others.finish();

    QSqlQuery info(db);
    info.setForwardOnly(true);
    if (!info.exec(QStringLiteral("pragma table_xinfo(%1)").arg(m_db.quoted(m_table))))
        return {};
    std::vector<Kept> kept(size_t(columns.size()), Kept::Unsure);
    int described = 0;
    while (info.next()) {
        const QSqlRecord row = info.record();
        // A generated column follows the others; NOT NULL may put a default in place of NULL.
        if (row.value(QStringLiteral("hidden")).toInt() != 0)
            return {};
        const int at = columnIn(columns, row.value(QStringLiteral("name")).toString());
        if (at < 0)
            return {};
        ++described;
        if (row.value(QStringLiteral("notnull")).toInt() == 0)
            kept[size_t(at)] = keptFor(row.value(QStringLiteral("type")).toString());
    }
    if (info.lastError().isValid() || described != columns.size())
        return {};
    return kept;
}

std::vector<TableCursor::Kept> TableCursor::serverKeptValues(const QStringList& columns) const {
    const QSqlDatabase db = m_db.database();
    // A trigger other than the announcement of changes and the forgetting of deleted
    // recipients' ticks, or a rule, may store something else than what was written.
    // The table's name as a literal rather than a bound value: a statement Qt's driver prepares
    // is freed on the server as it is let go of, which fails when the session has just ended.
    const QString relation = QStringLiteral("cast('%1' as regclass)")
                                 .arg(m_db.quoted(m_table).replace(u'\'', QStringLiteral("''")));
    QSqlQuery others(db);
    others.setForwardOnly(true);
    if (!others.exec(
            QStringLiteral(
                "with c as (select %1 as oid) select (select count(*) from "
                "pg_catalog.pg_trigger t, c where t.tgrelid = c.oid and not t.tgisinternal and "
                "t.tgname not in ('envalo_changed', 'envalo_forget_ticks')) + (select count(*) "
                "from pg_catalog.pg_rewrite r, c "
                "where r.ev_class = c.oid)")
                .arg(relation)) ||
        !others.next() || others.value(0).toLongLong() != 0)
        return {};

    QSqlQuery info(db);
    info.setForwardOnly(true);
    if (!info.exec(QStringLiteral(
                       "select attname, pg_catalog.format_type(atttypid, atttypmod), attnotnull, "
                       "attgenerated <> '' from pg_catalog.pg_attribute where attrelid = %1 and "
                       "attnum > 0 "
                       "and not attisdropped")
                       .arg(relation)))
        return {};
    std::vector<Kept> kept(size_t(columns.size()), Kept::Unsure);
    int described = 0;
    while (info.next()) {
        if (info.value(3).toBool())
            return {};
        const int at = columnIn(columns, info.value(0).toString());
        if (at < 0)
            return {};
        ++described;
        if (info.value(2).toBool())
            continue;
        // Fixed-length text comes back padded with spaces.
        const QString type = info.value(1).toString();
        if (type == u"text" || type.startsWith(u"character varying"))
            kept[size_t(at)] = Kept::Text;
        else if (type == u"integer" || type == u"bigint" || type == u"smallint")
            kept[size_t(at)] = Kept::Integer;
    }
    if (info.lastError().isValid() || described != columns.size())
        return {};
    return kept;
}

bool TableCursor::keptAsBound(Kept kept, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return kept != Kept::Unsure;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return kept == Kept::Integer;
    case QMetaType::QString:
        // SQLite keeps text as UTF-8, where a lone surrogate cannot be kept.
        return kept == Kept::Text && value.toString().isValidUtf16();
    default:
        return false;
    }
}

// Integers come back from a read as 64-bit ones.
QVariant TableCursor::asRead(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    default:
        return value;
    }
}

void TableCursor::first() {
    m_pos = 0;
    skipRemoved();
}

void TableCursor::next() {
    if (eof())
        return;
    ++m_pos;
    skipRemoved();
}

bool TableCursor::eof() const {
    return !m_open || m_pos >= int(m_rows.size());
}

int TableCursor::rowCount() const {
    return m_live;
}

bool TableCursor::locate(const QString& name) {
    const int row = rowNamed(name);
    if (row < 0)
        return false;
    m_pos = row;
    return true;
}

int TableCursor::rowNamed(const QString& name) const {
    if (!m_open || m_nameIndex < 0)
        return -1;
    const auto found = m_byName.constFind(name.toCaseFolded());
    if (found == m_byName.cend() || found->isEmpty())
        return -1;
    // Removed rows leave the index, so the first row listed is live.
    return found->first();
}

bool TableCursor::locateMark() {
    if (!m_open)
        return false;
    const int mark = m_markIndex >= 0 ? m_markIndex : requireColumn(m_markColumn);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& row = m_rows[i];
        if (!row.removed && row.values.at(mark).toBool()) {
            m_pos = i;
            return true;
        }
    }
    return false;
}

QString TableCursor::text(const QString& column) const {
    const int i = requireColumn(column);
    return eof() ? QString() : current().values.at(i).toString();
}

qint64 TableCursor::integer(const QString& column) const {
    const int i = requireColumn(column);
    return eof() ? 0 : current().values.at(i).toLongLong();
}

bool TableCursor::flag(const QString& column) const {
    const int i = requireColumn(column);
    return !eof() && current().values.at(i).toBool();
}

bool TableCursor::update(const QHash<QString, QVariant>& values) {
    if (eof())
        throw UserError(QStringLiteral("Нет текущей записи в таблице %1.").arg(m_table));
    if (values.isEmpty())
        return true;
    QVarLengthArray<int, 8> targets;
    QVarLengthArray<QVariant, 8> bound;
    std::optional<bool> tick;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int column = requireColumn(it.key());
        if (column == m_idColumn)
            throw UserError(QStringLiteral("Поле id не изменяется."));
        if (column == m_personalIndex) {
            tick = it.value().toBool();
            continue;
        }
        targets.append(column);
        bound.append(storable(it.value()));
    }
    const bool wasCurrent = readIsCurrent();
    // The row and the role's tick of it are stored together or not at all.
    std::optional<AddressDb::Transaction> transaction;
    if (tick)
        transaction.emplace(m_db);
    if (!targets.isEmpty()) {
        QSqlQuery& query = m_db.prepared(updateStatement(targets));
        for (qsizetype i = 0; i < bound.size(); ++i)
            query.bindValue(int(i), bound[i]);
        query.bindValue(int(bound.size()), current().id);
        ++m_db.m_changes.writes;
        if (!query.exec())
            m_db.fail(query.lastError());
        if (query.numRowsAffected() == 0)
            return false;
    } else if (!rowStored()) {
        return false;
    }
    if (tick) {
        writeFlag(m_personalIndex, {m_pos}, *tick);
        transaction->commit();
        m_rows[m_pos].values[m_personalIndex] = qint64(*tick ? 1 : 0);
    }

    const bool renamed = targets.contains(m_nameIndex);
    if (renamed)
        unindex(m_pos);
    Row& row = m_rows[m_pos];
    bool exact = !m_kept.empty();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        exact = exact && keptAsBound(m_kept[size_t(targets[i])], bound[i]);
        row.values[targets[i]] = asRead(bound[i]);
    }
    if (renamed)
        index(m_pos);
    noteWrite(exact, wasCurrent);
    return true;
}

namespace {

// Each row once, in table order, which is also the order of their ids in the file.
void distinct(std::vector<int>& rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

} // namespace

int TableCursor::setFlags(const QString& column, const QStringList& names, bool value) {
    const int at = flagColumn(column);
    // Rows that hold the value already need no write.
    std::vector<int> rows;
    for (const QString& name : names) {
        const int row = rowNamed(name);
        if (row >= 0 && m_rows[size_t(row)].values.at(at).toBool() != value)
            rows.push_back(row);
    }
    distinct(rows);
    const bool wasCurrent = readIsCurrent();
    AddressDb::Transaction transaction(m_db);
    writeFlag(at, rows, value);
    transaction.commit();
    mirrorFlag(at, rows, value);
    noteWrite(!m_kept.empty() && keptAsBound(m_kept[size_t(at)], qint64(value)), wasCurrent);
    return int(rows.size());
}

int TableCursor::storeFlags(const QString& column,
                            const std::vector<std::pair<QString, bool>>& values) {
    const int at = flagColumn(column);
    // A name that differs from its row wants the opposite of what the row holds, so every
    // name of a row that differs wants the same.
    std::vector<int> set;
    std::vector<int> cleared;
    for (const auto& [name, value] : values) {
        const int row = rowNamed(name);
        if (row >= 0 && m_rows[size_t(row)].values.at(at).toBool() != value)
            (value ? set : cleared).push_back(row);
    }
    distinct(set);
    distinct(cleared);
    if (set.empty() && cleared.empty())
        return 0;
    const bool wasCurrent = readIsCurrent();
    AddressDb::Transaction transaction(m_db);
    bool setStored = false;
    try {
        writeFlag(at, set, true);
        setStored = true;
        writeFlag(at, cleared, false);
    } catch (...) {
        // On a file what the first statement stored stays; the next refresh reads the rows
        // again. A server has given up the whole transaction at the failing statement.
        if (m_db.onServer())
            throw;
        transaction.commit();
        if (setStored)
            mirrorFlag(at, set, true);
        throw;
    }
    transaction.commit();
    mirrorFlag(at, set, true);
    mirrorFlag(at, cleared, false);
    noteWrite(!m_kept.empty() && keptAsBound(m_kept[size_t(at)], qint64(1)), wasCurrent);
    return int(set.size() + cleared.size());
}

int TableCursor::flagColumn(const QString& column) const {
    const int at = requireColumn(column);
    if (at == m_idColumn)
        throw UserError(QStringLiteral("Поле id не изменяется."));
    return at;
}

bool TableCursor::rowStored() {
    QSqlQuery& query = m_db.prepared(
        QStringLiteral("select count(*) from %1 where id=?").arg(m_db.quoted(m_table)));
    query.bindValue(0, current().id);
    if (!query.exec())
        m_db.fail(query.lastError());
    const bool stored = query.next() && query.value(0).toLongLong() > 0;
    query.finish();
    return stored;
}

void TableCursor::writeFlag(int column, const std::vector<int>& rows, bool value) {
    if (rows.empty())
        return;
    // SQLite takes the list of ids apart itself, so that any number of rows is one statement
    // instead of one statement per row.
    if (m_db.onServer()) {
        QStringList ids;
        for (int row : rows)
            ids.append(QString::number(m_rows[size_t(row)].id));
        const QString array = u'{' + ids.join(u',') + u'}';
        if (column == m_personalIndex && value) {
            // A recipient another workstation deleted meanwhile is passed over.
            m_db.exec(QStringLiteral("insert into ticks (id) select id from %1 where id = "
                                     "any(cast(? as bigint[])) on conflict do nothing")
                          .arg(m_db.quoted(m_table)),
                      {array});
        } else if (column == m_personalIndex) {
            m_db.exec(QStringLiteral("delete from ticks where username = current_user and id = "
                                     "any(cast(? as bigint[]))"),
                      {array});
        } else {
            m_db.exec(QStringLiteral("update %1 set %2=? where id = any(cast(? as bigint[]))")
                          .arg(m_db.quoted(m_table), m_db.quoted(m_columns.at(column))),
                      {qint64(value ? 1 : 0), array});
        }
        return;
    }
    QJsonArray ids;
    for (int row : rows)
        ids.append(m_rows[size_t(row)].id);
    m_db.exec(QStringLiteral("update %1 set %2=? where id in (select value from json_each(?))")
                  .arg(m_db.quoted(m_table), m_db.quoted(m_columns.at(column))),
              {qint64(value ? 1 : 0),
               QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
}

void TableCursor::mirrorFlag(int column, const std::vector<int>& rows, bool value) {
    for (int row : rows)
        m_rows[size_t(row)].values[column] = QVariant(qint64(value ? 1 : 0));
}

const QString& TableCursor::updateStatement(const QVarLengthArray<int, 8>& columns) {
    for (const auto& [shape, sql] : m_updateStatements) {
        if (shape == columns)
            return sql;
    }
    QStringList assignments;
    for (int column : columns)
        assignments.append(m_db.quoted(m_columns.at(column)) + QStringLiteral("=?"));
    m_updateStatements.emplace_back(
        columns, QStringLiteral("update %1 set %2 where id=?")
                     .arg(m_db.quoted(m_table), assignments.join(QStringLiteral(", "))));
    return m_updateStatements.back().second;
}

void TableCursor::insert(const QHash<QString, QVariant>& values) {
    if (!m_open)
        throw UserError(QStringLiteral("Таблица %1 не открыта.").arg(m_table));
    QStringList names;
    QVariantList bound;
    std::vector<int> targets;
    bool tick = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int column = requireColumn(it.key());
        // The new row must come last in table order, which SQLite's own id ensures.
        if (column == m_idColumn)
            throw UserError(QStringLiteral("Поле id назначает база данных."));
        if (column == m_personalIndex) {
            tick = it.value().toBool();
            continue;
        }
        names.append(m_db.quoted(m_columns.at(column)));
        bound.append(storable(it.value()));
        targets.push_back(column);
    }
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(m_db.quoted(m_table))
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(m_db.quoted(m_table), names.join(QStringLiteral(", ")),
                       QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // The new row is held as bound, not as read (defaults of other columns): a refresh reads.
    ++m_db.m_changes.writes;
    Row row;
    std::optional<AddressDb::Transaction> transaction;
    if (tick)
        transaction.emplace(m_db);
    if (m_db.onServer()) {
        // Qt's driver gives no last id for PostgreSQL's tables, which have no row OIDs.
        QSqlQuery query = m_db.run(sql + QStringLiteral(" returning id"), bound);
        if (!query.next())
            m_db.fail(query.lastError());
        row.id = query.value(0).toLongLong();
        if (tick) {
            m_db.exec(QStringLiteral("insert into ticks (id) values (?)"), {row.id});
            transaction->commit();
        }
    } else {
        const QSqlQuery query = m_db.run(sql, bound);
        row.id = query.lastInsertId().toLongLong();
    }
    row.values.resize(m_columns.size());
    row.values[m_idColumn] = row.id;
    for (std::size_t i = 0; i < targets.size(); ++i)
        row.values[targets[i]] = bound.at(qsizetype(i));
    if (m_personalIndex >= 0)
        row.values[m_personalIndex] = qint64(tick ? 1 : 0);
    m_rows.push_back(std::move(row));
    m_pos = int(m_rows.size()) - 1;
    ++m_live;
    if (m_nameIndex >= 0)
        index(m_pos);
}

void TableCursor::remove() {
    if (eof())
        throw UserError(QStringLiteral("Нет текущей записи в таблице %1.").arg(m_table));
    // No row deleted means another program removed it first: gone either way.
    ++m_db.m_changes.writes;
    QSqlQuery& query =
        m_db.prepared(QStringLiteral("delete from %1 where id=?").arg(m_db.quoted(m_table)));
    query.bindValue(0, current().id);
    if (!query.exec())
        m_db.fail(query.lastError());
    if (m_nameIndex >= 0)
        unindex(m_pos);
    Row& row = m_rows[m_pos];
    row.removed = true;
    row.values = QVariantList();
    --m_live;
    ++m_pos;
    skipRemoved();
}

int TableCursor::columnIndex(const QString& column) const {
    return columnIn(m_columns, column);
}

int TableCursor::requireColumn(const QString& column) const {
    const int i = columnIndex(column);
    if (i < 0) {
        throw UserError(m_open ? missingColumn(m_db.path(), m_table, column)
                               : QStringLiteral("Таблица %1 не открыта.").arg(m_table));
    }
    return i;
}

const TableCursor::Row& TableCursor::current() const {
    return m_rows[m_pos];
}

QString TableCursor::nameKey(int row) const {
    return m_rows[row].values.at(m_nameIndex).toString().toCaseFolded();
}

void TableCursor::index(int row) {
    auto& rows = m_byName[nameKey(row)];
    // Rows are indexed in table order when read and when added; only a rename
    // lands in the middle.
    if (rows.isEmpty() || rows.last() < row)
        rows.append(row);
    else
        rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
}

void TableCursor::unindex(int row) {
    const auto found = m_byName.find(nameKey(row));
    if (found == m_byName.end())
        return;
    const auto at = std::find(found->begin(), found->end(), row);
    if (at != found->end())
        found->erase(at);
    if (found->isEmpty())
        m_byName.erase(found);
}

void TableCursor::skipRemoved() {
    while (m_pos < int(m_rows.size()) && m_rows[m_pos].removed)
        ++m_pos;
}
