// fundhost-call: the host's business services from a shell, for support and scripting.
//
//   fundhost-call [--db FILE | --ini FILE] [--user CODE] [--demo SIZE] METHOD PARAMETER-TEXT
//   fundhost-call [--db FILE | --ini FILE] [--user CODE] --dict NAME | --date | --module-info
//   fundhost-call [--db FILE | --ini FILE] [--user CODE] --import FILE [FILE...] [--dry-run]
//   fundhost-call [--db FILE | --ini FILE] [--user CODE] --new-books
//   fundhost-call [--db FILE | --ini FILE] --check-journal
//   fundhost-call --import-template FILE.xlsx
//
// Without --db the books are those of the settings file (the host's own unless --ini names
// another), the host's demo books when it names none. PARAMETER-TEXT "-" reads the text from
// standard input. The exit status is 0 exactly when the method's status is 0 or above (or the
// query succeeded, or the import found no problem, or the journal is intact); 2 for a wrong
// command line. The options are in fundhost/CallOptions.h.

#include "fundhost/CallOptions.h"
#include "fundhost/DemoData.h"
#include "fundhost/FundServices.h"
#include "fundhost/HostFiles.h"
#include "fundhost/JournalChain.h"
#include "fundhost/import/BooksImport.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    // One stream for the whole run, apart from out(): messages and the demo summary go here, so a
    // script reading standard output gets only answers.
    static QTextStream s(stderr);
    return s;
}

// The usage text, on standard output when asked for, else on standard error with status 2.
int usage(bool asked = false)
{
    QTextStream &s = asked ? out() : err();
    bool first = true;
    for (const char *line : fundhost::call::kSynopsis) {
        s << (first ? "用法: " : "      ") << "fundhost-call " << line << '\n';
        first = false;
    }
    const auto optionName = [](const fundhost::call::Option &o) {
        return QString::fromLatin1(o.name) + (o.argument ? u' ' + QString::fromLatin1(o.argument) : QString());
    };
    qsizetype width = 0;
    for (const fundhost::call::Option &o : fundhost::call::kOptions)
        width = std::max(width, optionName(o).size());
    // The descriptions start in one column, a space after the longest option.
    for (const fundhost::call::Option &o : fundhost::call::kOptions)
        s << "  " << optionName(o).leftJustified(width + 1) << QString::fromUtf8(o.zh) << '\n';
    s << "  PARAMETER-TEXT 为 - 时从标准输入读取\n"
         "方法: "
      << fundhost::FundServices::methodNames().join(QStringLiteral(", ")) << "\n字典: "
      << fundhost::FundServices::dictionaryNames().join(QStringLiteral(", ")) << Qt::endl;
    return asked ? 0 : 2;
}

// Never over someone's books: new books (the demo's or empty ones) go into a new file, or a
// server database without account sets. Nullptr, the reason printed, otherwise.
std::unique_ptr<fundhost::Database> openNewBooks(const fundhost::DatabaseSettings &settings, bool hostsOwn)
{
    if (settings.isSqlite() && QFileInfo::exists(settings.path)) {
        err() << "文件已存在，不会覆盖: " << settings.path << Qt::endl;
        return nullptr;
    }
    // The host's own books of an installed host go to the user's data folder.
    if (settings.isSqlite() && hostsOwn)
        QDir().mkpath(QFileInfo(settings.path).absolutePath());
    QString error;
    std::unique_ptr<fundhost::Database> db = fundhost::Database::open(settings, &error, fundhost::Database::Create::IfMissing);
    if (!db)
        err() << error << Qt::endl;
    return db;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString dbFile, iniFile, user = QStringLiteral("admin"), dict, importFile, templateFile;
    int demoSize = -1;
    bool wantDate = false, wantInfo = false, wantDict = false, dryRun = false, newBooks = false, checkJournal = false;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--db")) {
            if (!value(dbFile))
                return usage();
        } else if (a == QLatin1String("--ini")) {
            if (!value(iniFile))
                return usage();
        } else if (a == QLatin1String("--user")) {
            if (!value(user))
                return usage();
        } else if (a == QLatin1String("--demo")) {
            QString n;
            bool ok = false;
            if (!value(n) || (demoSize = n.toInt(&ok), !ok) || demoSize < 0)
                return usage();
        } else if (a == QLatin1String("--dict")) {
            if (!value(dict))
                return usage();
            wantDict = true;
        } else if (a == QLatin1String("--import")) {
            if (!value(importFile))
                return usage();
        } else if (a == QLatin1String("--import-template")) {
            if (!value(templateFile))
                return usage();
        } else if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--new-books")) {
            newBooks = true;
        } else if (a == QLatin1String("--check-journal")) {
            checkJournal = true;
        } else if (a == QLatin1String("--date")) {
            wantDate = true;
        } else if (a == QLatin1String("--module-info")) {
            wantInfo = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            return usage(true);
        } else if (a == QLatin1String("--version")) {
            out() << "fundhost-call " FUNDHOST_VERSION << Qt::endl;
            return 0;
        } else if (a.startsWith(QLatin1String("--"))) {
            err() << "未知选项: " << a << Qt::endl;
            return usage();
        } else {
            rest << a;
        }
    }
    const bool query = wantDate || wantInfo || wantDict;
    if (!templateFile.isEmpty()) {
        if (!rest.isEmpty() || query || !importFile.isEmpty() || newBooks || demoSize >= 0)
            return usage();
        QString error;
        if (!fundhost::writeImportTemplate(templateFile, &error)) {
            err() << error << Qt::endl;
            return 1;
        }
        err() << "已写出导入模板: " << templateFile << Qt::endl;
        return 0;
    }
    const bool importing = !importFile.isEmpty();
    if (checkJournal && (importing || query || newBooks || demoSize >= 0 || !rest.isEmpty() || dryRun))
        return usage();
    if ((dryRun && !importing) || (importing && query)
        || (newBooks && (demoSize >= 0 || importing || query || !rest.isEmpty())))
        return usage();
    if (!importing && !newBooks && !checkJournal && !(rest.size() == 2 && !query) && !(rest.isEmpty() && (query || demoSize >= 0)))
        return usage();

    fundhost::DatabaseSettings settings;
    if (!dbFile.isEmpty()) {
        settings = fundhost::DatabaseSettings::sqliteFile(dbFile);
    } else {
        if (iniFile.isEmpty())
            iniFile = fundhost::hostIniFile();
        QString error;
        // The same books the host opens with this file.
        settings = fundhost::DatabaseSettings::fromIni(iniFile, &error, fundhost::demoBooksFor(iniFile));
        if (!error.isEmpty()) {
            err() << error << Qt::endl;
            return 1;
        }
    }

    const bool hostsOwn = dbFile.isEmpty() && settings.path == fundhost::demoBooksFor(iniFile);
    if (newBooks) {
        std::unique_ptr<fundhost::Database> db = openNewBooks(settings, hostsOwn);
        if (!db)
            return 1;
        try {
            fundhost::makeEmptyBooks(*db, user, user == QLatin1String("admin") ? QStringLiteral("系统管理员") : user);
        } catch (const fundhost::ServiceError &e) {
            err() << e.message() << Qt::endl;
            return 1;
        }
        err() << "已新建空账簿（用户 " << user << "）；用 --import 导入账套、组合、证券、收盘价和持仓" << Qt::endl;
        return 0;
    }

    if (demoSize >= 0) {
        std::unique_ptr<fundhost::Database> db = openNewBooks(settings, hostsOwn);
        if (!db)
            return 1;
        try {
            fundhost::DemoOptions o;
            o.bigPortfolioSize = demoSize;
            const fundhost::DemoSummary s = fundhost::generateDemoData(*db, o);
            err() << "演示数据: " << s.accountSets << " 个账套, " << s.users << " 个用户, " << s.portfolios
                  << " 个组合, " << s.securities << " 只证券, " << s.positions << " 条持仓台账, " << s.prices
                  << " 个收盘价; 日期 " << s.dates.constFirst().toString(Qt::ISODate) << " 至 "
                  << s.dates.constLast().toString(Qt::ISODate) << Qt::endl;
        } catch (const fundhost::ServiceError &e) {
            err() << e.message() << Qt::endl;
            return 1;
        }
        if (rest.isEmpty() && !query)
            return 0;
    }

    if (checkJournal) {
        // Only reads: read-only books are checked as well.
        QString error;
        std::unique_ptr<fundhost::Database> db = fundhost::Database::open(settings, &error);
        if (!db) {
            err() << error << Qt::endl;
            return 1;
        }
        try {
            const fundhost::journal::ChainCheck c = fundhost::journal::checkChain(*db);
            if (!c.intact) {
                out() << "journal altered: " << c.problem << Qt::endl;
                return 1;
            }
            out() << "journal intact: " << c.events << " events" << '\n'
                  << "last event " << c.lastEvent << ", hash " << QString::fromLatin1(c.lastHash) << Qt::endl;
            return 0;
        } catch (const fundhost::ServiceError &e) {
            err() << e.message() << Qt::endl;
            return 1;
        }
    }

    QString error;
    std::unique_ptr<fundhost::FundServices> svc = fundhost::FundServices::open(settings, user, &error);
    if (!svc) {
        err() << error << Qt::endl;
        return 1;
    }

    if (importing) {
        // Every file named goes in together: checked as one, written in one transaction.
        try {
            fundhost::BooksImport books(svc->database(), svc->userCode());
            const fundhost::ImportReport report = books.run(QStringList{importFile} + rest, dryRun);
            out() << report.text() << Qt::endl;
            return report.hasProblems() || report.cancelled ? 1 : 0;
        } catch (const fundhost::ServiceError &e) {
            err() << e.message() << Qt::endl;
            return 1;
        }
    }

    if (wantDict) {
        QStringList codes, captions;
        if (!svc->dictionary(dict, codes, captions)) {
            err() << "没有字典: " << dict << Qt::endl;
            return 1;
        }
        for (int i = 0; i < codes.size(); ++i)
            out() << codes[i] << '\t' << captions[i] << '\n';
        out().flush();
    }
    if (wantDate) {
        const double d = svc->databaseDate();
        out() << QString::number(d, 'f', 6) << '\t'
              << plat::fromDayNumber(d).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << Qt::endl;
    }
    if (wantInfo)
        out() << svc->moduleInfo() << Qt::endl;
    if (query)
        return 0;

    QString param = rest[1];
    if (param == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return 1;
        param = QString::fromUtf8(in.readAll());
    }
    plat::Variant result;
    QString text;
    const int status = svc->call(rest[0], param, result, text);
    out() << "status: " << status << '\n' << "error: " << text << '\n' << "answer:\n";
    out().flush();
    if (!result.isNullOrEmpty()) {
        // The service's own UTF-8 bytes, as they are: a million-row answer is some 320 MB,
        // and a decoded copy would take twice that again.
        const QByteArray bytes = result.isUtf8Text() ? result.toBinary() : result.toString().toUtf8();
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size())
            || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
            err() << "无法写出应答" << Qt::endl;
            return 1;
        }
    }
    return status >= 0 ? 0 : 1;
}
