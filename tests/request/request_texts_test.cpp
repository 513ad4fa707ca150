#include "request/request_texts.h"

#include <gtest/gtest.h>

#include "request/transfer_protocol.h"

TEST(RequestLogLine, AlignsTheNameAndTheCallerAndEndsTheLine) {
    EXPECT_EQ(request_log_line("FOO.ZIP", "John Caller", "Sun Sep 09 2001"),
              "      FOO.ZIP -                          John Caller Sun Sep 09 2001\n");
    EXPECT_EQ(request_log_line("ABCDEFGH.LZH", "A", "Tue Feb 29 2000"),
              " ABCDEFGH.LZH -                                    A Tue Feb 29 2000\n");
    // A name longer than its column is kept whole.
    std::string long_name(40, 'n');
    EXPECT_EQ(request_log_line("X", long_name, "Thu Jan 01 1970"),
              "            X - " + long_name + " Thu Jan 01 1970\n");
}

TEST(TransferCommand, PutsTheLineEndBeforeTheCommand) {
    EXPECT_EQ(transfer_command(TransferProtocol::batch, "C:\\FILES\\", "FOO.ZIP", "C:\\DL"),
              "\ncopy C:\\FILES\\FOO.ZIP C:\\DL");
    EXPECT_EQ(transfer_command(TransferProtocol::single_file, "C:\\FILES\\", "FOO.ZIP", "C:\\DL"),
              "\ncopy C:\\FILES\\FOO.ZIP C:\\DL\\dolbin.dwl");
    // Without a download directory the batch command ends in a space, the single file goes to the
    // root.
    EXPECT_EQ(transfer_command(TransferProtocol::batch, "C:\\A\\", "B.ZIP", ""),
              "\ncopy C:\\A\\B.ZIP ");
    EXPECT_EQ(transfer_command(TransferProtocol::single_file, "C:\\A\\", "B.ZIP", ""),
              "\ncopy C:\\A\\B.ZIP \\dolbin.dwl");
}

TEST(ListingLine, PutsOddFilesLeftAndEvenFilesRightOnRowsEightToTwelve) {
    EXPECT_EQ(listing_line(1, "FOO.ZIP", 1234),
              "\x1b[8;3H  1 > FOO.ZIP        "
              "  1234 bytes");
    EXPECT_EQ(listing_line(2, "BAR.LZH", 5),
              "\x1b[8;43H 2 > BAR.LZH        "
              "     5 bytes");
    EXPECT_EQ(listing_line(9, "ABCDEFGH.ARC", 1234567),
              "\x1b[12;3H  9 > ABCDEFGH.ARC   1234567 bytes");
    EXPECT_EQ(listing_line(10, "Z", 0), "\x1b[12;43H10 > Z                   0 bytes");
}

TEST(RequestNames, SplitsAtRunsOfSpaces) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(request_names("FOO.ZIP BAR*.* "), (Names{"FOO.ZIP", "BAR*.*"}));
    EXPECT_EQ(request_names("  a   b  "), (Names{"a", "b"}));
    EXPECT_EQ(request_names("   "), Names{});
    EXPECT_EQ(request_names("one"), Names{"one"});
}

TEST(IsPlainFileName, RefusesDrivesSeparatorsAndClimbs) {
    for (const char* plain : {"FOO.ZIP", "*.*", "F?O.*", "A", "~$#!.%&"}) {
        EXPECT_TRUE(is_plain_file_name(plain)) << plain;
    }
    for (const char* reaching : {"..\\SECRET.TXT", "C:CONFIG.RA", "/etc/passwd", "SUB\\*.*", "..",
                                 "a/b", "D:*.*", "X..Y"}) {
        EXPECT_FALSE(is_plain_file_name(reaching)) << reaching;
    }
}
