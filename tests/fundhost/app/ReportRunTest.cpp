// fundhost --pdf as a scheduler runs it: no display at all, the report written as PDF and
// read back with pdftotext (title block, titles and page numbers on every page, totals,
// holdings without a price), exit status 0; a refused or impossible report exits 1, says
// why and leaves no file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test starts the real host executable as a child process and judges it from outside, by its
// exit status, its standard error and the PDF it leaves. The fixture writes an ini file into a
// fresh temporary folder, fundhost() runs the host there with the demo switch, and pages() turns a
// PDF into one string per page. HostExit carries a run's outcome back to the test, which checks
// the exit code before it reads the PDF.
struct HostExit {
    // Stays -1 when the host does not start, times out or crashes, so a test expecting 0 fails and
    // so does one expecting 1.
    int exitCode = -1;
    QString err;
};

class ReportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
        // The QFile closes when SetUp returns, so the settings are on disk before a test starts
        // the host.
        QFile ini(m_dir.filePath(QStringLiteral("fundhost.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nDriver=QSQLITE\nPath=books.db\n");
    }

    HostExit fundhost(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, or a value set by the developer or build machine would choose
        // the platform for the host.
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(v));
        QProcess p;
        p.setProcessEnvironment(env);
        // This is also the ini's folder, so the relative books.db stays inside the temporary
        // folder whichever of the two it is resolved against.
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(FUNDHOST_EXE),
                QStringList{QStringLiteral("--ini"), m_dir.filePath(QStringLiteral("fundhost.ini")), QStringLiteral("--demo")}
                    + args);
        HostExit r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            // Waits for the killed process to end, so that p is not destroyed while it still runs.
            p.waitForFinished();
            return r;
        }
        // exitCode() means something only after a normal exit.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QStringList pages(const QString &pdf)
    {
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // EXPECT, since the ASSERT macros return without a value and cannot be used in a function
        // that returns a list.
        EXPECT_TRUE(p.waitForFinished(60000));
        // pdftotext ends each page with a form feed, so two pages "A\fB\f" split into A, B and an
        // empty string. Dropping that last piece makes the list's size the page count.
        QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
        if (!out.isEmpty() && out.constLast().trimmed().isEmpty())
            out.removeLast();
        return out;
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ReportRun, TheValuationTableIsWrittenWithoutADisplay)
{
    // The name has a space and Chinese characters on purpose to the test: it must reach the host
    // as one argument.
    const QString pdf = file(QStringLiteral("估值表 2026-12-21.pdf"));
    const HostExit r = fundhost({QStringLiteral("--valuation"), QStringLiteral("--pdf"), pdf, QStringLiteral("--fund"),
                            QStringLiteral("3"), QStringLiteral("--date"), QStringLiteral("2026-12-21")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList text = pages(pdf);
    // The check of the last two pages below indexes size() - 2.
    ASSERT_GE(text.size(), 2);
    EXPECT_TRUE(text[0].contains(QStringLiteral("持仓估值表")));
    EXPECT_TRUE(text[0].contains(QStringLiteral("账套：3_纯债债券型证券投资基金")));
    EXPECT_TRUE(text[0].contains(QStringLiteral("估值日期：2026-12-21")));
    EXPECT_TRUE(text[0].contains(QStringLiteral("打印：系统管理员（admin）")));
    QString all;
    for (int i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(text[i].contains(QStringLiteral("证券名称")));
        // The -layout option pads text with spaces, so they are removed from a copy first. On page
        // 1 of 2 the text sought is 第1页共2页.
        EXPECT_TRUE(QString(text[i]).remove(u' ').contains(QStringLiteral("第%1页共%2页").arg(i + 1).arg(text.size())));
        all += text[i];
    }
    // ZH302's never-priced securities marked, each portfolio's sums, the totals at the end:
    // the three holdings, and "含无行情" on the sums over them (their type, ZH302); the
    // totals row's count and the service's totals of the set after the last row.
    EXPECT_EQ(all.count(QStringLiteral("无行情")), 3 + 2);
    EXPECT_TRUE(all.contains(QStringLiteral("组合小计")));
    EXPECT_TRUE(all.contains(QStringLiteral("ZH301")));
    // Two pages are joined because a page break may separate the closing lines.
    const QString lastBand = text[text.size() - 2] + text.constLast();
    EXPECT_TRUE(QString(lastBand).remove(u' ').contains(QStringLiteral("共58条"))) << lastBand.toStdString();
    EXPECT_TRUE(lastBand.contains(QStringLiteral("148,356,910.36"))) << "the cost of set 3";
    EXPECT_FALSE(text[0].contains(QStringLiteral("共 58 条")));
}

TEST_F(ReportRun, TheJournalIsWrittenForARangeOfDays)
{
    const QString pdf = file(QStringLiteral("journal.pdf"));
    const HostExit r = fundhost({QStringLiteral("--journal"), QStringLiteral("--pdf"), pdf, QStringLiteral("--from"),
                            QStringLiteral("2026-12-01"), QStringLiteral("--to"), QStringLiteral("2026-12-21")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList text = pages(pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text[0].contains(QStringLiteral("调出记录")));
    EXPECT_TRUE(text[0].contains(QStringLiteral("业务日期：2026-12-01 至 2026-12-21")));
    EXPECT_TRUE(text[0].contains(QStringLiteral("调出编号")));
    // A range without records still gives a report with its headings and a count of zero. 共10条
    // would not match, as 共 must stand right before the 0.
    EXPECT_TRUE(QString(text.join(QString())).remove(u' ').contains(QStringLiteral("共0条")));
}

TEST_F(ReportRun, AReportThatCannotBeWrittenExitsOneAndSaysWhy)
{
    // Each case gives the arguments without --pdf, which the loop adds, and a part of the message
    // expected on standard error. The third leaves out the date, the fourth has month 13 and the
    // last has its range reversed.
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--valuation"), QStringLiteral("--fund"), QStringLiteral("9"), QStringLiteral("--date"),
          QStringLiteral("2026-12-21")},
         "账套 9 不存在"},
        {{QStringLiteral("--valuation"), QStringLiteral("--fund"), QStringLiteral("5"), QStringLiteral("--date"),
          QStringLiteral("2026-12-21")},
         "无权使用"},
        {{QStringLiteral("--valuation"), QStringLiteral("--fund"), QStringLiteral("1")}, "估值日期"},
        {{QStringLiteral("--valuation"), QStringLiteral("--fund"), QStringLiteral("1"), QStringLiteral("--date"),
          QStringLiteral("2026-13-01")},
         "日期无效"},
        {{QStringLiteral("--journal"), QStringLiteral("--from"), QStringLiteral("2026-12-21"), QStringLiteral("--to"),
          QStringLiteral("2026-12-01")},
         "范围无效"},
    };
    for (const auto &c : cases) {
        // The cases share one file name, so a file left by one would fail the later ones as well.
        const QString pdf = file(QStringLiteral("refused.pdf"));
        const HostExit r = fundhost(c.args + QStringList{QStringLiteral("--pdf"), pdf});
        EXPECT_EQ(r.exitCode, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // A folder that is not there: named in the message.
    const HostExit r = fundhost({QStringLiteral("--valuation"), QStringLiteral("--fund"), QStringLiteral("1"),
                            QStringLiteral("--date"), QStringLiteral("2026-12-21"), QStringLiteral("--pdf"),
                            file(QStringLiteral("no/such/x.pdf"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法写入文件"))) << r.err.toStdString();
}

} // namespace
