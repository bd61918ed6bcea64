#include "platform/data/PugiAttributeCursor_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs walk(pugi::xml_node row, bool raw)
{
    Pairs out;
    for (plat::detail::AttributeCursor a(row, raw); a; a.next())
        out.emplace_back(a.name(), a.value());
    return out;
}

} // namespace

// The rowset reader reads row attributes from pugixml's records directly wherever this
// build of pugixml allows it; loading speed depends on it, so a build where it stops being
// taken fails here rather than only in the benchmarks.
TEST(PugiAttributeCursor, FastPathIsTakenWhereThisPugixmlAllowsIt)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<z:row a='1' bb=\"two\" c='' d='&amp;x'/>"));
    const bool taken = plat::detail::rawLayoutMatches(doc.first_child());
    RecordProperty("pugixml_raw_attributes", taken ? "taken" : "not taken");
    std::printf("pugixml %d: raw attribute walk %s\n", PUGIXML_VERSION, taken ? "taken" : "not taken");
    EXPECT_EQ(taken, bool(PLAT_PUGI_RAW_ATTRIBUTES));
}

TEST(PugiAttributeCursor, BothWalksReadTheSameAttributes)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<r><z:row a='1' bb=\"two\" c='' d='&amp;x'/><z:row/></r>"));
    const pugi::xml_node row = doc.first_child().first_child();
    const Pairs expected{{"a", "1"}, {"bb", "two"}, {"c", ""}, {"d", "&x"}};
    EXPECT_EQ(walk(row, false), expected);
    if (plat::detail::rawLayoutMatches(row)) {
        EXPECT_EQ(walk(row, true), expected);
    }
    // A row without attributes never takes the raw walk and yields nothing.
    const pugi::xml_node empty = row.next_sibling();
    EXPECT_FALSE(plat::detail::rawLayoutMatches(empty));
    EXPECT_TRUE(walk(empty, false).empty());
}
