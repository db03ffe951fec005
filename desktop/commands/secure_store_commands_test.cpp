/*
 * Tests SecureStoreCommands directly, without JSON or a dispatcher, over a credential store
 * double. The factory in the fixture counts how often it runs and keeps a pointer to the double,
 * which lets tests inject failures or write raw bytes behind the commands' back.
 */
#include "desktop/commands/secure_store_commands.hpp"

#include <gtest/gtest.h>

#include "platform/credentials/credential_store_double.hpp"

namespace tarvik::commands {
namespace {

using platform::CredentialStoreDouble;
using namespace std::string_literals;

class SecureStoreCommandsTest : public testing::Test {
  protected:
    // `store` and `stores_made` are declared after `commands` and initialized later. That works
    // because the constructor only keeps the factory; run during construction, its writes would be
    // overwritten.
    SecureStoreCommands commands{"app.tarvik.desktop", [this] {
                                     ++stores_made;
                                     auto made = std::make_unique<CredentialStoreDouble>();
                                     store = made.get();
                                     return made;
                                 }};
    CredentialStoreDouble* store = nullptr;
    int stores_made = 0;
};

TEST_F(SecureStoreCommandsTest, KeyRuleRefusesBeforeTheStoreIsTouched) {
    const std::string longest(64, 'k');
    EXPECT_TRUE(check_secure_store_key(longest));
    EXPECT_TRUE(check_secure_store_key("tv.device-settings_2"));
    // The `s` suffix keeps the NUL inside the last key. As a plain literal it would end at "a",
    // which is a valid key.
    for (const std::string& bad : {std::string(65, 'k'), std::string(), std::string("a/b"),
                                   std::string("a b"), std::string("caf\xC3\xA9"), "a\0b"s}) {
        const std::string expected = "not a secure-store key: " + bad;
        EXPECT_EQ(commands.get(bad).error(), expected);
        EXPECT_EQ(commands.set(bad, "v").error(), expected);
        EXPECT_EQ(commands.remove(bad).error(), expected);
    }
    EXPECT_EQ(stores_made, 0);
}

TEST_F(SecureStoreCommandsTest, MissingItemIsNullForGetAndDelete) {
    EXPECT_EQ(commands.get("tv.never").value(), std::nullopt);
    EXPECT_TRUE(commands.remove("tv.never"));
}

TEST_F(SecureStoreCommandsTest, SecondSetReplacesTheValueAndKeepsOneItem) {
    const std::string awkward = "line\nbreak \"quoted\" \xC3\xA9t\xC3\xA9 \0 end"s;
    ASSERT_TRUE(commands.set("tv.a", "first"));
    ASSERT_TRUE(commands.set("tv.a", awkward));
    EXPECT_EQ(commands.get("tv.a").value(), awkward);
    // The second set has to overwrite the item, not add another under the same key.
    EXPECT_EQ(store->item_count(), 1u);
    ASSERT_TRUE(commands.remove("tv.a"));
    EXPECT_EQ(commands.get("tv.a").value(), std::nullopt);
    EXPECT_EQ(stores_made, 1);
}

TEST_F(SecureStoreCommandsTest, StoreErrorsPassUnchangedAndAreNotCached) {
    ASSERT_TRUE(commands.set("tv.a", "v"));
    store->set_failure("The collection is locked");
    EXPECT_EQ(commands.get("tv.a").error(), "The collection is locked");
    EXPECT_EQ(commands.set("tv.a", "w").error(), "The collection is locked");
    EXPECT_EQ(commands.remove("tv.a").error(), "The collection is locked");
    store->set_failure(std::nullopt);
    // Reading "v" shows two things: the refused set of "w" changed nothing, and the earlier
    // failure was not remembered.
    EXPECT_EQ(commands.get("tv.a").value(), "v");
}

TEST_F(SecureStoreCommandsTest, StoredBytesThatAreNotUtf8AreAnError) {
    ASSERT_TRUE(commands.set("tv.a", "ok"));
    // Each sample fails differently: cut short, overlong, surrogate, above U+10FFFF, and a byte
    // that cannot lead. They go straight into the store.
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        ASSERT_TRUE(store->write("app.tarvik.desktop", "tv.a", bad));
        EXPECT_FALSE(commands.get("tv.a").has_value()) << bad;
    }
    // A well-formed four-byte sequence, U+1F393, has to pass the same check.
    ASSERT_TRUE(store->write("app.tarvik.desktop", "tv.a", "\xF0\x9F\x8E\x93"));
    EXPECT_EQ(commands.get("tv.a").value(), "\xF0\x9F\x8E\x93");
}

}  // namespace
}  // namespace tarvik::commands
