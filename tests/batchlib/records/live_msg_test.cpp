// The reply-text collector of live reconfiguration: messages joined behind
// "; ", cut at the end of the 4096-byte text, nothing without a text.
#include "batchlib/records/live_msg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(LiveMessages, MessagesAreJoinedAndCutAtTheEndOfTheText) {
    char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    LiC_appendMsg(7, "t", &text, "first <%s>", "a");
    LiC_appendMsg(7, "t", &text, "second");
    EXPECT_STREQ(text, "first <a>; second");
    // Filled up to 4094 characters: no room for "; " and a message.
    std::memset(text, 'x', LIVE_MSG_TEXT_SIZE - 2);
    text[LIVE_MSG_TEXT_SIZE - 2] = '\0';
    LiC_appendMsg(7, "t", &text, "more");
    EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(LIVE_MSG_TEXT_SIZE - 2));
    // Room for the separator and part of the message: cut at the end.
    text[LIVE_MSG_TEXT_SIZE - 5] = '\0';
    LiC_appendMsg(7, "t", &text, "more");
    EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(LIVE_MSG_TEXT_SIZE - 1));
    EXPECT_EQ(std::string(text + LIVE_MSG_TEXT_SIZE - 5), "; mo");
    // No text: nothing happens.
    char *none = nullptr;
    LiC_appendMsg(7, "t", &none, "x");
    LiC_appendMsg(7, "t", nullptr, "x");
    EXPECT_EQ(none, nullptr);
    std::free(text);
}

}  // namespace
