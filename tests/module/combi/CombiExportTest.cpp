// The plug-in library as a host sees it: its dynamic symbols and its one export.

#include "tests/module/combi/CombiTestSupport.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

#include <elf.h>

#include <cstring>

using namespace combitest;

namespace {

QString pluginPath()
{
    // The library is looked up beside the test program, so the working directory of the run does
    // not matter.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libduRedoz.so");
}

// The names of the symbols a 64-bit ELF shared object defines in its dynamic symbol table.
QStringList definedDynamicSymbols(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    const QByteArray img = f.readAll();
    auto at = [&](quint64 offset, quint64 size) -> const char * {
        // Gives the address of a byte range in the image, or nullptr when the range ends past the
        // last byte read.
        return offset + size <= quint64(img.size()) ? img.constData() + offset : nullptr;
    };
    Elf64_Ehdr eh;
    // The size test comes first and short-circuits, so the magic and class bytes are looked at
    // only when a whole header is there.
    if (!at(0, sizeof eh) || std::memcmp(img.constData(), ELFMAG, SELFMAG) != 0 || img[EI_CLASS] != ELFCLASS64) {
        *error = QStringLiteral("not a 64-bit ELF file");
        return {};
    }
    // Headers and symbols are copied out rather than read through a cast pointer, since a file
    // offset need not suit the alignment of the ELF structures.
    std::memcpy(&eh, img.constData(), sizeof eh);
    QStringList names;
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        const char *p = at(eh.e_shoff + quint64(i) * eh.e_shentsize, sizeof sh);
        if (!p)
            break;
        std::memcpy(&sh, p, sizeof sh);
        // Only the dynamic symbol table counts, because the loader resolves names from it. Names
        // in the ordinary symbol table are invisible to a host.
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strtab;
        // For a symbol table section, sh_link is the index of the section that holds its names.
        std::memcpy(&strtab, at(eh.e_shoff + quint64(sh.sh_link) * eh.e_shentsize, sizeof strtab), sizeof strtab);
        for (quint64 off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, at(sh.sh_offset + off, sizeof sym), sizeof sym);
            // Undefined entries are imports from other libraries, and the table's first entry is a
            // reserved undefined one. Neither is an export.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0)
                continue;
            names.append(QString::fromLatin1(at(strtab.sh_offset + sym.st_name, 1)));
        }
    }
    return names;
}

} // namespace

class CombiExportTest : public CombiFixture {};

TEST_F(CombiExportTest, LibraryDefinesFormCombiAdjustAlone)
{
    QString error;
    const QStringList symbols = definedDynamicSymbols(pluginPath(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Comparing the whole list makes a single additional exported symbol fail the test, not just a
    // missing one.
    EXPECT_EQ(symbols, QStringList{QStringLiteral("FormCombiAdjust")});
}

TEST_F(CombiExportTest, EachCallGivesANewUnshownWindowOwnedByTheApplication)
{
    // Loaded by name, as every host loads it.
    auto proc = reinterpret_cast<FormCombiAdjustProc>(qxfa::GetLibProcAddress(pluginPath(), "FormCombiAdjust"));
    ASSERT_NE(proc, nullptr);

    // Starts at a value other than 0, so the check below proves that the call wrote to it.
    std::int32_t hostValue = 42;
    QWidget *first = proc(u"ignored", 7, &hostValue);
    EXPECT_EQ(hostValue, 0);
    // The second call passes null for both pointers and must still give a window.
    QWidget *second = proc(nullptr, 0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (QWidget *w : {first, second}) {
        EXPECT_EQ(w->windowTitle(), u"投资组合调整");
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(plat::Application::instance()->ownedWindows().contains(w));
    }
    // Creating the windows filled their account sets from the host; nothing else was asked.
    EXPECT_TRUE(service.calls.isEmpty());
}
