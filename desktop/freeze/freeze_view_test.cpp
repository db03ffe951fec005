#include "desktop/freeze/freeze_view.hpp"

#include <gtest/gtest.h>

#include "platform/base/json/reader.hpp"

namespace tarvik::freeze {
namespace {

std::string script_of(std::string_view view_text) {
    auto view = json::read(view_text);
    EXPECT_TRUE(view.has_value()) << view_text;
    auto script = freeze_init_script(*view);
    EXPECT_TRUE(script.has_value());
    return script.value_or("");
}

TEST(FreezeInitScript, IsTheGlobalAssignedTheSortedCompactView) {
    struct Case {
        std::string_view view;
        std::string_view script;
    };
    const Case cases[] = {
        {"null", "window.__TV_FREEZE__ = null;"},
        {R"( { "name" : "Ada" , "asked" : "Why?" } )",
         R"(window.__TV_FREEZE__ = {"asked":"Why?","name":"Ada"};)"},
        // Byte order: capitals before small letters, UTF-8 after ASCII, a prefix before its extensions.
        {R"({"é":1,"b":2,"B":3,"ab":4,"a":5})",
         R"(window.__TV_FREEZE__ = {"B":3,"a":5,"ab":4,"b":2,"é":1};)"},
        // Nested objects sorted too; arrays keep their order.
        {R"({"points":[{"text":"x","lit":null},{"b":[3,1]}],"preview":false})",
         R"(window.__TV_FREEZE__ = {"points":[{"lit":null,"text":"x"},{"b":[3,1]}],"preview":false};)"},
        // A repeated key: the later member stands, as JSON.parse would take it.
        {R"({"name":"first","stamp":1,"name":"second"})",
         R"(window.__TV_FREEZE__ = {"name":"second","stamp":1};)"},
        // Numbers with a fraction or exponent keep their text, whole ones are written as JSON.stringify
        // would; strings are escaped as the page would write them.
        {R"({"n":[1.50,-0,1e3,18446744073709551616]})",
         R"(window.__TV_FREEZE__ = {"n":[1.50,0,1e3,18446744073709551616]};)"},
        {R"({"text":"quote \" back \\ </script> \u2028 \u0001"})",
         "window.__TV_FREEZE__ = {\"text\":\"quote \\\" back \\\\ </script> \xe2\x80\xa8 \\u0001\"};"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script_of(c.view), c.script) << c.view;
    }
}

}  // namespace
}  // namespace tarvik::freeze
