#include "MainControls.h"
#include "ServerDatabase.h"
#include "TestProgram.h"

#include "core/addressbook/AddressDb.h"
#include "core/profiles/IniFile.h"
#include "core/profiles/ProgramOptions.h"
#include "ui/addressbook/CheckList.h"
#include "ui/app/MainWindow.h"
#include "ui/app/RecordsPane.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Book : TestProgram {
    Book() {
        startAsShipped();
        messages.reset();
    }
    void chooseServer(const QString& text, const char* button) {
        messages.onModal([=](QDialog& window) {
            control<QRadioButton>(window, "serverChoice")->setChecked(true);
            control<QLineEdit>(window, "connection")->setText(text);
            control<QPushButton>(window, button)->click();
            if (window.isVisible())
                control<QPushButton>(window, "Button2")->click();
        });
        control<QAction>(mainWindow(), "menuAddressBook")->trigger();
    }
    bool keyStored() const { return folder.settingsBytes().contains("addressbook="); }
};

} // namespace

class AddressBookPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void aServerThatDoesNotAnswerIsKeptOnlyWhenAsked();
    void theListsFollowTheAddressBookChosen();
    void anotherWorkstationsChangesAppear();
    void aServerSessionThatEndsIsToldAndChosenAgain();
    void aPasswordIsNeverKept_data();
    void aPasswordIsNeverKept();
    void aServerThatRestartsIsToldAndConnectedAgain();
    void anAccessFileChosenIsConverted_data();
    void anAccessFileChosenIsConverted();
};

void AddressBookPlaceTest::aServerThatDoesNotAnswerIsKeptOnlyWhenAsked() {
    Book b;
    const int recipients = recipientList(b.mainWindow())->count();
    // Port 1 on this machine: nothing listens there.
    b.messages.answer(false);
    b.chooseServer("postgresql://127.0.0.1:1/адреса?user=office", "Button1");
    QCOMPARE(b.messages.texts("question").size(), 1);
    QVERIFY2(b.messages.texts("question")[0].endsWith("\r\nСохранить всё равно?"),
             qPrintable(b.messages.texts("question")[0]));
    QVERIFY(!b.keyStored());
    QCOMPARE(recipientList(b.mainWindow())->count(), recipients);

    b.messages.reset();
    b.chooseServer("mysql://office", "testButton");
    QCOMPARE(b.messages.texts("notice").value(0).left(40),
             QString("Строка соединения начинается с postgresql://").left(40));
    b.verifyNothingUnexpected();
}

void AddressBookPlaceTest::theListsFollowTheAddressBookChosen() {
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    Book b;
    const int recipients = recipientList(b.mainWindow())->count();
    QVERIFY(recipients > 0);
    // An empty database on the server: the tables are made, the lists are empty.
    b.chooseServer(server.text(), "Button1");
    QVERIFY(b.keyStored());
    QCOMPARE(recipientList(b.mainWindow())->count(), 0);
    QVERIFY(b.messages.texts("notice").isEmpty());

    b.messages.onModal([](QDialog& window) {
        control<QRadioButton>(window, "fileChoice")->setChecked(true);
        control<QPushButton>(window, "Button1")->click();
    });
    control<QAction>(b.mainWindow(), "menuAddressBook")->trigger();
    QCOMPARE(recipientList(b.mainWindow())->count(), recipients);
    b.verifyNothingUnexpected();
}

// Another workstation adds and changes recipients; the lists follow at the next step, keeping
// the line chosen, but never while the user has an unsaved record.
void AddressBookPlaceTest::anotherWorkstationsChangesAppear() {
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    Book b;
    b.chooseServer(server.text(), "Button1");
    MainWindow& main = b.mainWindow();
    CheckList& lines = *recipientList(main);
    QCOMPARE(lines.count(), 0);

    AddressDb office(u"another workstation"_s);
    office.open(server.text());
    TableCursor theirs(office, u"table"_s, u"name"_s);
    theirs.open();
    const auto add = [&theirs](const QString& name) {
        theirs.insert({{u"name"_s, name}, {u"intyda"_s, 101000}, {u"komy"_s, name}});
    };
    add(u"Орлов"_s);
    add(u"Петров"_s);
    main.othersChangesStep();
    QCOMPARE(lines.count(), 2);
    lines.setCurrentRow(1);
    main.records().recipientSelected(1);
    QCOMPARE(nameField(main)->text(), u"Петров"_s);

    auto* komy = control<QPlainTextEdit>(main, "komy");
    komy->setPlainText(u"Петрову, не сохранено"_s);
    add(u"Сидоров"_s);
    main.othersChangesStep();
    QCOMPARE(lines.count(), 2);
    QCOMPARE(komy->toPlainText(), u"Петрову, не сохранено"_s);

    komy->setPlainText(u"Петров"_s);
    main.othersChangesStep();
    QCOMPARE(lines.count(), 3);
    QCOMPARE(lines.text(2), u"Сидоров"_s);
    QCOMPARE(lines.currentRow(), 1);
    QCOMPARE(nameField(main)->text(), u"Петров"_s);
    b.verifyNothingUnexpected();
}

// The server ends the window's session: saving a record says the link broke and nothing was
// saved, and the address book chosen again works as before.
void AddressBookPlaceTest::aServerSessionThatEndsIsToldAndChosenAgain() {
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    server.runScript(TestFolder::shippedSchema() + TestFolder::sampleRows());
    Book b;
    b.chooseServer(server.text(), "Button1");
    QCOMPARE(recipientList(b.mainWindow())->count(), 2);
    const auto save = [&b](const QString& komy) {
        recipientList(b.mainWindow())->setCurrentRow(0);
        emit recipientList(b.mainWindow())->userSelected(0);
        control<QPlainTextEdit>(b.mainWindow(), "komy")->setPlainText(komy);
        b.messages.answer(true);
        control<QToolButton>(b.mainWindow(), "ToolButton2")->click();
    };
    const QString komy = "select komy from `table` order by id";
    const QVariantList before = server.column(komy);

    server.endOtherSessions();
    save("Иванову лично");
    const QStringList notices = b.messages.texts("notice");
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(QString("Связь с сервером базы данных «%1» прервалась, "
                                           "изменения не сохранены")
                                       .arg(server.text())),
             qPrintable(notices[0]));
    QCOMPARE(server.column(komy), before);

    // The edits stay in the fields; they are let go of as the address book is chosen again.
    b.messages.reset();
    b.messages.answer(false);
    b.chooseServer(server.text(), "Button1");
    QCOMPARE(recipientList(b.mainWindow())->count(), 2);
    save("Иванову лично");
    QCOMPARE(server.column(komy).value(0).toString(), QString("Иванову лично"));
    b.verifyNothingUnexpected();
}

void AddressBookPlaceTest::aPasswordIsNeverKept_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("URI, password among the parameters")
        << "postgresql://127.0.0.1:1/адреса?user=office&password=secret";
    QTest::newRow("URI, user and password") << "postgresql://office:secret@127.0.0.1:1/адреса";
    QTest::newRow("key=value list") << "host=127.0.0.1 port=1 user=office password=secret";
}

// Whatever the user answers, a connection text with a password is not kept: the window says so
// and stays open for the text to be mended.
void AddressBookPlaceTest::aPasswordIsNeverKept() {
    QFETCH(QString, text);
    Book b;
    // Were "Сохранить всё равно?" asked, the answer would be yes.
    b.messages.answer(true);
    b.chooseServer(text, "Button1");
    QVERIFY(!b.keyStored());
    QVERIFY(!b.folder.settingsBytes().contains("secret"));
    QCOMPARE(b.messages.texts("question"), QStringList());
    QCOMPARE(b.messages.texts("notice"),
             QStringList{"В строке подключения к серверу базы данных не должно быть пароля: его "
                         "берут из файла ~/.pgpass или из переменной окружения PGPASSWORD.\r\n"
                         "Строка с паролем не сохраняется."});
    b.messages.reset();
    b.verifyNothingUnexpected();
}

// The server restarts under an idle window: it says that others' changes are no longer shown
// and, on the user's word, connects again; asked once.
void AddressBookPlaceTest::aServerThatRestartsIsToldAndConnectedAgain() {
    const ServerDatabase server;
    if (!server.available())
        QSKIP(qPrintable(ServerDatabase::skipReason()));
    server.runScript(TestFolder::shippedSchema() + TestFolder::sampleRows());
    Book b;
    b.chooseServer(server.text(), "Button1");
    MainWindow& main = b.mainWindow();
    CheckList& lines = *recipientList(main);
    QCOMPARE(lines.count(), 2);
    const QString asked = QString("Связь с сервером базы данных «%1» прервалась: изменения, "
                                  "сделанные на других рабочих местах, больше не показываются. "
                                  "Подключиться к серверу заново?")
                              .arg(server.text());

    server.endOtherSessions();
    b.messages.answer(true);
    main.othersChangesStep();
    QCOMPARE(b.messages.texts("question"), QStringList{asked});
    AddressDb office(u"another workstation"_s);
    office.open(server.text());
    TableCursor theirs(office, u"table"_s, u"name"_s);
    theirs.open();
    theirs.insert({{u"name"_s, u"Орлов"_s}, {u"intyda"_s, 101000}});
    main.othersChangesStep();
    QCOMPARE(lines.count(), 3);

    server.endOtherSessions();
    b.messages.answer(false);
    main.othersChangesStep();
    main.othersChangesStep();
    QCOMPARE(b.messages.texts("question"), (QStringList{asked, asked}));
    QCOMPARE(lines.count(), 3);
    b.verifyNothingUnexpected();
}

void AddressBookPlaceTest::anAccessFileChosenIsConverted_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("converted") << true;
    QTest::newRow("declined") << false;
}

// The settings name a server that is not there; the folder's Convert.mdb, brought from an older
// Windows installation, is an Access file. Choosing the file offers the conversion.
void AddressBookPlaceTest::anAccessFileChosenIsConverted() {
    QFETCH(bool, answer);
    TestProgram t;
    t.folder.addPictures();
    t.folder.addSettings();
    IniFile ini(t.folder.file("envalo.ini"));
    ProgramOptions::writeAddressBook(ini, u"postgresql://127.0.0.1:1/адреса?user=office"_s);
    const QString path = t.folder.file("Convert.mdb");
    QVERIFY(QFile::copy(ENVALO_TEST_ACCESS_DIR "/Convert_V2010.accdb", path));
    const QByteArray access = bytesOf(path);
    t.start();
    QCOMPARE(t.messages.texts("notice").size(), 1); // the server does not answer
    t.messages.reset();

    t.messages.answer(answer);
    t.messages.onModal([](QDialog& window) {
        control<QRadioButton>(window, "fileChoice")->setChecked(true);
        control<QPushButton>(window, "Button1")->click();
    });
    control<QAction>(t.mainWindow(), "menuAddressBook")->trigger();
    const QString folder = QDir::toNativeSeparators(t.folder.appdir());
    QCOMPARE(t.messages.texts("question"),
             QStringList{"Адресная книга «" + folder +
                         "Convert.mdb» создана старой версией программы (Microsoft Access). "
                         "Преобразовать её? Старый файл останется рядом под именем «Convert "
                         "(Microsoft Access).accdb»."});
    if (!answer) {
        QCOMPARE(bytesOf(path), access);
        QVERIFY(!QFile::exists(t.folder.file("Convert (Microsoft Access).accdb")));
        QVERIFY(t.folder.settingsBytes().contains("addressbook=postgresql"));
        QCOMPARE(recipientList(t.mainWindow())->count(), 0);
    } else {
        QCOMPARE(t.messages.texts("notice"),
                 QStringList{"Адресная книга «" + folder +
                             "Convert.mdb» преобразована: получателей 503, отправителей 1, "
                             "групп 2. Старый файл сохранён как «" +
                             folder + "Convert (Microsoft Access).accdb»."});
        QCOMPARE(bytesOf(t.folder.file("Convert (Microsoft Access).accdb")), access);
        QVERIFY(!t.folder.settingsBytes().contains("addressbook=postgresql"));
        QCOMPARE(recipientList(t.mainWindow())->count(), 503);
    }
    t.verifyNothingUnexpected();
}

QTEST_MAIN(AddressBookPlaceTest)

#include "tst_addressbookplace.moc"
