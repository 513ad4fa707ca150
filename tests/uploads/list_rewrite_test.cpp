#include "uploads/list_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct LineCase {
    const char* piece;  // as the list is read, its line feed kept
    const char* name;   // the file's name as its directory holds it
    bool is_its_line;
};

// Every name, with an extension or without, must stand whole at the start of the line.
TEST(IsLineOf, TakesALineWhoseNameIsFollowedByABlankATabOrTheLineEnd) {
    const LineCase cases[] = {
        {"OLDGAME.ZIP   An older game\n", "OLDGAME.Z", false},
        {"OLDGAME.Z   A game squeezed\n", "OLDGAME.Z", true},
        {"OLDGAME.ZIP   An older game\n", "OLDGAME.ZIP", true},
        {"oldgame.zip\tin lower case, after a tab\n", "OLDGAME.ZIP", true},
        {"OLDGAME.ZIP\n", "OLDGAME.ZIP", true},
        {"OLDGAME.ZIP", "OLDGAME.ZIP", true},  // the last line, without its line end
        {"OLDGAME.ZIPPED  longer\n", "OLDGAME.ZIP", false},
        {"FOOBAR.ZIP  Another file\n", "FOO", false},
        {"FOO  A file without extension\n", "FOO", true},
        {"FOO.ZIP  The file with one\n", "FOO", false},
        {" FOO.ZIP  indented: a continuation\n", "FOO.ZIP", false},
        {"FOO.ZIP,  a comma is no separator\n", "FOO.ZIP", false},
        {"FO\n", "FOO", false},
    };
    for (const LineCase& each : cases) {
        EXPECT_EQ(is_line_of(each.piece, {each.name, ""}), each.is_its_line)
            << each.piece << " / " << each.name;
    }
}

// Beside a case twin, a line spelled in another case than the file goes with the twin the
// lookup of that spelling takes.
TEST(IsLineOf, GivesEachCaseTwinTheLinesTheLookUpTakesToIt) {
    TempDir board;
    ChangeDir here(board.path);
    fs::create_directory(board / "UP");
    write_file(board / "UP" / "FOO.ZIP", "61");
    write_file(board / "UP" / "foo.ZIP", "5");
    write_file(board / "UP" / "BAR.ZIP", "no twin");
    const LineCase cases[] = {
        {"foo.ZIP  its own spelling\n", "foo.ZIP", true},
        {"FOO.ZIP  the twin's spelling\n", "foo.ZIP", false},
        {"Foo.Zip  taken to the first in byte order\n", "foo.ZIP", false},
        {"Foo.Zip  taken to the first in byte order\n", "FOO.ZIP", true},
        {"bar.zip  no twin: any case\n", "BAR.ZIP", true},
    };
    for (const LineCase& each : cases) {
        EXPECT_EQ(is_line_of(each.piece, {each.name, "UP\\"}), each.is_its_line)
            << each.piece << " / " << each.name;
    }
}

}  // namespace
