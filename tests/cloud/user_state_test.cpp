// The token and language stores, the session that holds them, and their two commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "cloud/auth_state.hpp"
#include "cloud/commands.hpp"
#include "cloud/session.hpp"
#include "cloud/user_lang.hpp"

namespace qorvel::cloud {
namespace {

// Puts a store into the poisoned state by throwing from inside its write callback. The exception
// comes back out of write and is caught here, so the calling test can go on to look at the store.
// The template lets the token store and the language store share it.
template <class Store>
void poison(Store& store) {
    try {
        store.write([](auto&) { throw std::runtime_error("holder died"); });
    } catch (const std::runtime_error&) {
    }
    // A failed ASSERT returns only from this helper; the calling test would still run its
    // remaining lines.
    ASSERT_TRUE(store.poisoned());
}

TEST(AuthJwtStore, StoresTokenOrNone) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> read;
    };
    // An empty token reads back as none, while blanks around a token are kept: " spaced " is not
    // trimmed.
    const Case cases[] = {
        {std::string("abc"), std::string("abc")},
        {std::string(""), std::nullopt},
        {std::nullopt, std::nullopt},
        {std::string(" spaced "), std::string(" spaced ")},
    };
    AuthJwt auth;
    EXPECT_EQ(current_user_jwt(auth), std::nullopt);
    for (const auto& c : cases) {
        // A known token goes in before each case. Without it the std::nullopt case would pass even
        // if storing none did nothing, because the empty string before it already reads as none.
        store_user_jwt(auth, std::string("previous"));
        store_user_jwt(auth, c.stored);
        EXPECT_EQ(current_user_jwt(auth), c.read);
    }
}

TEST(AuthJwtStore, PoisonedStoreKeepsItsValueAndReadsAsNoToken) {
    AuthJwt auth;
    store_user_jwt(auth, std::string("kept"));
    poison(auth);
    // A write after the poisoning does not bring a token back; the read still gives none.
    store_user_jwt(auth, std::string("new"));
    EXPECT_EQ(current_user_jwt(auth), std::nullopt);
}

TEST(UserLangStore, StoredUnchangedAndKoWhenEmptyOrPoisoned) {
    UserLang lang;
    EXPECT_EQ(current_user_lang(lang), "ko");
    // Only the empty string turns into "ko". Case and blanks stay as given, and a tag such as
    // "zh-Hant" is not shortened.
    const std::pair<std::string, std::string> cases[] = {
        {"en", "en"}, {"EN", "EN"}, {" jp ", " jp "}, {"", "ko"}, {"zh-Hant", "zh-Hant"}};
    for (const auto& [stored, read] : cases) {
        store_user_lang(lang, stored);
        EXPECT_EQ(current_user_lang(lang), read);
    }
    // With "jp" stored first, the "ko" read at the end can come only from the poisoning, not from
    // a store that was never set.
    store_user_lang(lang, "jp");
    poison(lang);
    store_user_lang(lang, "en");
    EXPECT_EQ(current_user_lang(lang), "ko");
}

TEST(SessionStores, EachStoreKeepsItsOwnPoisonRules) {
    Session session(ServiceSettings{"https://cloud.example", "anon"});
    EXPECT_EQ(session.service().cloud_base, "https://cloud.example");
    EXPECT_EQ(session.service().anon_key, "anon");
    EXPECT_EQ(session.token(), std::nullopt);
    EXPECT_EQ(session.lang(), "ko");

    session.store_token(std::string("kept"));
    session.store_lang("en");
    // The accessor hands out the session's own store, so poisoning it here changes what
    // session.token() reads.
    poison(session.auth());
    session.store_token(std::string("new"));
    EXPECT_EQ(session.token(), std::nullopt);
    // The language store is not touched by the token's failure.
    EXPECT_EQ(session.lang(), "en");
    // The language store must also still accept writes after the token store is poisoned, not just
    // keep its old "en".
    session.store_lang("jp");
    EXPECT_EQ(session.lang(), "jp");
    poison(session.user_lang());
    session.store_lang("EN");
    EXPECT_EQ(session.lang(), "ko");
}

TEST(UserCommands, SetUserJwtAndLangBodies) {
    Session session(ServiceSettings{});
    // The lambda holds the session by reference, so each call sees what earlier calls stored.
    auto run_jwt = [&](const char* args) {
        CommandArgs call("set_user_jwt", nlohmann::json::parse(args));
        return set_user_jwt_command(call, session);
    };

    ASSERT_TRUE(run_jwt(R"({"jwt":"token-1"})").ok());
    EXPECT_EQ(session.token(), "token-1");
    // Null, a missing key and an empty string each clear the token, and all three count as success
    // with the answer "null".
    for (const char* clearing : {R"({"jwt":null})", R"({})", R"({"jwt":""})"}) {
        // Each pass clears the token, so it is set again to give the next form something to
        // remove.
        ASSERT_TRUE(run_jwt(R"({"jwt":"token-1"})").ok());
        auto answer = run_jwt(clearing);
        ASSERT_TRUE(answer.ok()) << clearing;
        EXPECT_EQ(answer->text, "null");
        EXPECT_EQ(session.token(), std::nullopt) << clearing;
    }
    // Only null or absence means no token; a value of another type is an error, not a way to
    // clear.
    auto wrong = run_jwt(R"({"jwt":5})");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), "invalid args `jwt` for command `set_user_jwt`: invalid type: integer `5`, expected a string");

    auto run_lang = [&](const char* args) {
        CommandArgs call("set_user_lang", nlohmann::json::parse(args));
        return set_user_lang_command(call, session);
    };
    ASSERT_TRUE(run_lang(R"({"lang":"EN"})").ok());
    EXPECT_EQ(session.lang(), "EN");
    ASSERT_TRUE(run_lang(R"({"lang":""})").ok());
    EXPECT_EQ(session.lang(), "ko");
    // Unlike jwt, lang is a required key: leaving it out fails instead of resetting the language.
    auto missing = run_lang(R"({})");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "invalid args `lang` for command `set_user_lang`: command set_user_lang missing required key lang");
    auto number = run_lang(R"({"lang":1})");
    ASSERT_FALSE(number.ok());
    EXPECT_EQ(number.error(), "invalid args `lang` for command `set_user_lang`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(session.lang(), "ko");
}

// The real runner, as the page's calls arrive at the dispatcher.
std::string invoke(const std::string& arguments) {
    // The arguments go to the shell unchanged, so callers must put the JSON in single quotes.
    // Standard error is dropped and only standard output is compared.
    std::string command = std::string(QORVEL_BINARY_DIR) + "/qorvel-invoke " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // This text equals no expected output, so a failed start shows up as a failed comparison.
    if (!pipe) return "popen failed";
    std::string out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

TEST(UserCommands, ThroughTheCommandRunner) {
    // Each case runs in a process of its own, so only the printed line is checked, not what was
    // stored. An empty object shows the difference between the commands: set_user_jwt prints "ok
    // null", set_user_lang prints an "err" line.
    const std::pair<std::string, std::string> cases[] = {
        {"set_user_jwt '{}'", "ok null\n"},
        {"set_user_jwt '{\"jwt\":null}'", "ok null\n"},
        {"set_user_jwt '{\"jwt\":\"abc\"}'", "ok null\n"},
        {"set_user_jwt '{\"jwt\":[1]}'",
         "err \"invalid args `jwt` for command `set_user_jwt`: invalid type: sequence, expected a string\"\n"},
        {"set_user_lang '{\"lang\":\"EN\"}'", "ok null\n"},
        {"set_user_lang '{\"lang\":\"\"}'", "ok null\n"},
        {"set_user_lang '{}'",
         "err \"invalid args `lang` for command `set_user_lang`: command set_user_lang missing required key lang\"\n"},
        {"set_user_lang '{\"lang\":false}'",
         "err \"invalid args `lang` for command `set_user_lang`: invalid type: boolean `false`, expected a string\"\n"},
    };
    for (const auto& [arguments, output] : cases) EXPECT_EQ(invoke(arguments), output) << arguments;
}

}  // namespace
}  // namespace qorvel::cloud
