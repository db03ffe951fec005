#include "desktop/context/asset_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/context/asset_pack.hpp"

namespace tarvik::context {
namespace {

TEST(AssetTable, FindsExactPathsOnly) {
    const std::string index = "<!doctype html><title>Tarvik</title>";
    const std::string script(5000, 'x');
    const std::string packed_index = brotli_compress(index);
    const std::string packed_script = brotli_compress(script);
    const std::string blob = packed_script + packed_index;
    const AssetEntry entries[] = {
        {"/assets/main-abc.js", 0, static_cast<uint32_t>(packed_script.size()),
         static_cast<uint32_t>(script.size())},
        {"/index.html", static_cast<uint32_t>(packed_script.size()),
         static_cast<uint32_t>(packed_index.size()), static_cast<uint32_t>(index.size())},
    };
    const AssetTable table(entries, {reinterpret_cast<const unsigned char*>(blob.data()), blob.size()});
    EXPECT_EQ(table.get("/index.html"), index);
    EXPECT_EQ(table.get("/assets/main-abc.js"), script);
    for (const char* miss : {"/index.htm", "/index.html ", "/INDEX.HTML", "index.html", "/", ""}) {
        EXPECT_FALSE(table.get(miss)) << miss;
    }
}

TEST(AssetTable, EmbedsTheThreePagesSortedByPath) {
    const AssetTable table = AssetTable::embedded();
    for (const char* page : {"/index.html", "/mascot.html", "/freeze.html"}) {
        auto html = table.get(page);
        ASSERT_TRUE(html) << page;
        EXPECT_NE(html->find("<title>Tarvik</title>"), std::string::npos) << page;
    }
    EXPECT_TRUE(std::ranges::is_sorted(table.entries(), {}, &AssetEntry::path));
    for (const AssetEntry& entry : table.entries()) {
        EXPECT_TRUE(table.get(entry.path)) << entry.path;
    }
}

}  // namespace
}  // namespace tarvik::context
