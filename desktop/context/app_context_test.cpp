#include "desktop/context/app_context.hpp"

#include <gtest/gtest.h>

namespace tarvik::context {
namespace {

TEST(AppContext, IsBuiltOnItsOwnThreadAroundTheGivenAssets) {
    auto context = build_context_on_thread(AssetTable::embedded());
    ASSERT_TRUE(context) << context.error();
    ASSERT_EQ(context->windows.size(), 1u);
    const shell::WindowOptions& main = context->windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(main.min_inner_size, (shell::Size{820, 560}));
    EXPECT_TRUE(context->assets->get("/index.html"));
    EXPECT_EQ(context->icon_rgba.size(), 4096u);
    // Scripts fall under default-src: the policy has no script-src of its own.
    EXPECT_TRUE(context->content_security_policy.starts_with("default-src 'self'; connect-src 'self' "));
    EXPECT_EQ(context->content_security_policy.find("script-src"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::context
