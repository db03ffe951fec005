// The updater against a local HTTPS server (updater_test.sh) with packages signed by the minisign tool.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/base/tls/tls_config.hpp"
#include "platform/updater/updater.hpp"
#include "platform/updater/updater_https.hpp"

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty text, because building a std::string from a null pointer is
    // undefined.
    return value != nullptr ? value : "";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class UpdaterHttpsTest : public testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so a direct start ends
        // with this hint.
        ASSERT_FALSE(env("TARVIK_UPDATE_BASE").empty()) << "run through updater_test.sh";
        std::string pattern = (fs::temp_directory_path() / "updater-test.XXXXXX").string();
        // mkdtemp writes the final name into pattern, which therefore has to be a modifiable
        // string.
        folder = mkdtemp(pattern.data());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before a test starts.
        std::ofstream(folder / "tarvik-desktop") << "old program";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::unique_ptr<Updater> updater_for(const std::string& manifest, bool trust_test_ca = true) {
        auto tls =
            trust_test_ca
                ? platform::build_tls_client_config_with_extra_anchor(read_file(env("TARVIK_UPDATE_CA")))
                : platform::build_tls_client_config();
        EXPECT_TRUE(tls);
        // The settings are filled by position: manifest address, key, running version, installed
        // program. A reordering of the fields of UpdaterSettings has to be followed here.
        auto made = make_https_updater({env("TARVIK_UPDATE_BASE") + "/" + manifest, env("TARVIK_UPDATE_KEY"),
                                        "0.1.33", folder / "tarvik-desktop"},
                                       *tls);
        EXPECT_TRUE(made) << made.error();
        return std::move(*made);
    }

    // The offer a check found; a failed or empty check fails the test.
    static UpdateOffer offer_of(Updater& updater) {
        const auto offer = updater.check();
        if (!offer) {
            ADD_FAILURE() << offer.error();
            return {};
        }
        // Two layers are unpacked: the Result tells whether the check worked, the optional inside
        // it whether there was anything newer.
        const std::optional<UpdateOffer>& found = *offer;
        if (!found) {
            ADD_FAILURE() << "the check found no update";
            return {};
        }
        return *found;
    }

    fs::path folder;
};

TEST_F(UpdaterHttpsTest, ASignedPackageIsAcceptedAndInstalled) {
    // The running version is given as text and not read from the installed file, so 0.1.34 is
    // offered again in the second and third rounds although it is already installed.
    for (const char* manifest : {"latest.json", "legacy.json", "moved"}) {
        auto updater = updater_for(manifest);
        const UpdateOffer offer = offer_of(*updater);
        EXPECT_EQ(offer.version, "0.1.34") << manifest;
        EXPECT_EQ(offer.current_version, "0.1.33");
        EXPECT_EQ(offer.date, "2026-12-17T12:00:00Z");
        const auto package = updater->download(offer);
        ASSERT_TRUE(package) << package.error();
        ASSERT_TRUE(updater->install(*package));
        // Compares the whole contents, so a package cut short would be noticed.
        EXPECT_EQ(read_file(folder / "tarvik-desktop"), read_file(env("TARVIK_UPDATE_PACKAGE")));
        struct stat info {};
        ASSERT_EQ(stat((folder / "tarvik-desktop").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
    }
    // One entry means the program alone: each temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no leftovers
}

TEST_F(UpdaterHttpsTest, APackageWhoseSignatureDoesNotVouchForTheOfferedNewerVersionIsRefused) {
    auto older = updater_for("older.json");
    // 0.1.32 is also older than the running 0.1.33, but the comparison with the offered version
    // comes first and decides the message.
    EXPECT_EQ(older->download(offer_of(*older)).error(),
              "the update was refused: it is signed as version 0.1.32, not as the offered 0.1.34");
    auto unversioned = updater_for("unversioned.json");
    const auto refused = unversioned->download(offer_of(*unversioned));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(
        "the update was refused: its signature names no version (the trusted comment reads \"timestamp:"))
        << refused.error();
    // A manifest can only offer what is newer, but a caller may hand over any offer.
    UpdateOffer same = offer_of(*updater_for("latest.json"));
    // Offer, signed comment and running version all say 0.1.33, so the comparison with the offer
    // passes and the check against the running version has to refuse. Any updater serves for this,
    // since download takes the address and signature from the offer and not from its own manifest.
    same.version = "0.1.33";
    same.package_url = env("TARVIK_UPDATE_BASE") + "/package.same";
    same.signature = env("TARVIK_UPDATE_SAME_SIGNATURE");
    EXPECT_EQ(unversioned->download(same).error(),
              "the update was refused: its version 0.1.33 is not newer than the running 0.1.33");
    // Refused downloads must leave the installed program as it was.
    EXPECT_EQ(read_file(folder / "tarvik-desktop"), "old program");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no leftovers
}

// The package streams to a file: memory stays flat up to the limit, where the download is refused.
TEST_F(UpdaterHttpsTest, APackageOverTheSizeLimitIsRefusedWithFlatMemory) {
    auto updater = updater_for("huge.json");
    const auto package = updater->download(offer_of(*updater));
    ASSERT_FALSE(package);
    EXPECT_TRUE(package.error().ends_with("/huge is too large")) << package.error();
    // The partly written file was removed when download returned its error.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no leftovers
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so the division gives MiB. It is the peak of the whole
    // process, including tests that ran earlier in it.
    const long peak_mib = usage.ru_maxrss / 1024;
    std::printf("peak memory of a download refused at the 512 MiB limit: %ld MiB\n", peak_mib);
    // A download held in memory would need about 512 MiB before the limit stops it, far above this
    // bound.
    EXPECT_LT(peak_mib, 128);
}

TEST_F(UpdaterHttpsTest, APackageWithOneByteChangedIsRefused) {
    auto updater = updater_for("tampered.json");
    const auto package = updater->download(offer_of(*updater));
    ASSERT_FALSE(package);
    // The format and key id checks passed, so this text shows that the signature over the file's
    // bytes made the refusal.
    EXPECT_EQ(package.error(), "the update was refused: the package signature does not match the package");
    EXPECT_EQ(read_file(folder / "tarvik-desktop"), "old program");
}

TEST_F(UpdaterHttpsTest, APackageSignedWithAnotherKeyIsRefused) {
    auto updater = updater_for("other-key.json");
    // The key id comparison refuses this package before its contents are checked.
    EXPECT_EQ(updater->download(offer_of(*updater)).error(),
              "the update was refused: the package was signed with another key");
}

TEST_F(UpdaterHttpsTest, AnEditedTrustedCommentIsRefused) {
    auto updater = updater_for("comment.json");
    // The signature over the package still holds here; only the global signature, which includes
    // the comment, fails.
    EXPECT_EQ(updater->download(offer_of(*updater)).error(),
              "the update was refused: the package signature's trusted comment does not match");
}

TEST_F(UpdaterHttpsTest, NothingNewerIsNoOffer) {
    const auto offer = updater_for("same.json")->check();
    ASSERT_TRUE(offer) << offer.error();
    // The check itself succeeds and the optional inside is empty, which sets "nothing newer" apart
    // from a failure.
    EXPECT_FALSE(offer->has_value());
}

TEST_F(UpdaterHttpsTest, FailuresAreRefusedWithAClearError) {
    EXPECT_EQ(updater_for("invalid.json")->check().error(),
              "the update manifest is not valid: not a semantic version: 0.1");
    // The result is held by value, so it stays usable after the temporary updater is destroyed.
    const auto missing = updater_for("absent.json")->check();
    EXPECT_NE(missing.error().find("answered with status 404"), std::string::npos) << missing.error();
    // The test CA is not among the built-in anchors.
    const auto untrusted = updater_for("latest.json", false)->check();
    ASSERT_FALSE(untrusted);
    // Only part of the message is compared, as the rest of its wording is not this test's concern.
    EXPECT_NE(untrusted.error().find("certificate verify failed"), std::string::npos) << untrusted.error();
}

}  // namespace
}  // namespace tarvik::platform
