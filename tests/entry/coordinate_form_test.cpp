/*
 * Runs ReadCoordinateForm on scripted keys and checks the rows it paints, the Station it fills and
 * what it leaves in the shared fields. The form asks for latitude on four rows and then longitude
 * on four more: degrees, minutes, seconds and a hemisphere letter. A number ends with Return or
 * when its five cells are full, while the letter needs no Return.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "entry_test_support.h"

namespace qth {
namespace {

using testing_support::EntryFixture;
using testing_support::Script;

struct CoordinateForm : EntryFixture {
  FormOrigin origin;
  Station station;
  void Read(std::string_view keys, int row, int column) {
    Script(term, keys);
    // Set anew for each read because the form changes it: a start at row 11 comes back as row 15,
    // the first longitude row.
    origin = {row, column};
    ReadCoordinateForm(console, fields, origin, station);
  }
};

struct Piece {
  int column;  // from the form's column
  const char* text;
};

// One screen row of the form from its column to the right edge.
std::string FormRow(int formColumn, const std::vector<Piece>& pieces) {
  // A form at column 41 gets 40 blanks here. A piece overwrites as many cells as it has
  // characters, so the width holds as long as the piece ends within the row.
  std::string row(static_cast<std::size_t>(ScreenColumns - formColumn + 1), ' ');
  for (const auto& p : pieces)
    row.replace(static_cast<std::size_t>(p.column), std::strlen(p.text), p.text);
  return row;
}

TEST(CoordinateFormLayout, StandsWhereItsOriginSays) {
  const std::vector<Piece> rows[] = {
      {{0, "Latitude:"}, {11, "Degrees"}, {24, "51"}},
      {{11, "Minutes"}, {24, "30"}},
      {{11, "Seconds"}, {24, "15"}},
      {{0, "North or South (N/S)  ? n"}},
      {{0, "Longitude:"}, {11, "Degrees"}, {24, "0"}},
      {{11, "Minutes"}, {24, "7"}},
      {{11, "Seconds"}, {24, "30.5"}},
      {{0, "East or West (E/W)    ? e"}},
  };
  for (int column : {1, 41}) {
    SCOPED_TRACE(column);
    CoordinateForm f;
    // Whatever stands left of the form must survive it, the blanked
    // hemisphere rows included.
    const std::string left(static_cast<std::size_t>(column - 1), 'x');
    for (int row = 11; row <= 18; ++row) {
      f.console.MoveCursor(row, 1);
      f.console.WriteText(left);
    }
    f.Read(
        "51\r30\r15\rn"
        "0\r7\r30.5\re",
        11, column);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(f.console.Screen().Text(11 + i, 1, column - 1), left) << "row " << 11 + i;
      EXPECT_EQ(f.console.Screen().Text(11 + i, column), FormRow(column, rows[i]))
          << "row " << 11 + i;
    }
    EXPECT_EQ(f.origin.row, 15);
    EXPECT_EQ(f.origin.column, column);
    EXPECT_EQ(f.term.CursorRow(), 18);
    // The hemisphere letter stands 24 columns into the form, and the cursor rests one cell after
    // it.
    EXPECT_EQ(f.term.CursorColumn(), column + 25);
    EXPECT_EQ(f.BeepsHeard(), 0);
  }
}

TEST(CoordinateFormLayout, LeavesTheSharedFieldsAsItSetThem) {
  CoordinateForm f;
  f.Read("1\r2\r3\rn4\r5\r6\re", 11, 1);
  EXPECT_EQ(f.fields.FieldWidth, 5);
  EXPECT_EQ(f.fields.FieldLowerLimit, 0);
  // This limit is left from the longitude seconds, the last number asked for; the hemisphere key
  // read after it supplies the entry text.
  EXPECT_EQ(f.fields.FieldUpperLimit, 59.99f);
  EXPECT_EQ(f.fields.EntryText, "e");
}

struct FormCase {
  const char* keys;
  Station station;
  std::array<const char*, 3> latShown, lonShown;  // from the cell before each field
  const char* answersShown;
  int beeps;
};

TEST(CoordinateFormValues, FollowTheCapAndTheDecimalPointRule) {
  // The last pair in a Station holds latitude and longitude in seconds of arc, south and west
  // negative: 45.5 S is -(45.5 * 3600) = -163800. A latitude of 90 turns into 89 59 0, on screen
  // too, so its total is 89 * 3600 + 59 * 60 = 323940. The total for 0.1 is not exactly 360
  // because the nearest float lies slightly above 0.1. In the last case 90.5, 60, x and 181 are
  // refused, which makes four beeps.
  const FormCase cases[] = {
      {"90\r"
       "n"
       "0.1\r"
       "e",
       {{89, 59, 0, 'N'}, {0.1f, 0, 0, 'E'}, {323940, 360.00000536441803}},
       {" 89   ", " 59   ", " 0    "},
       {" 0.1  ", " 0    ", " 0    "},
       "ne",
       0},
      {"45.5\r"
       "s"
       "180\r"
       "59\r"
       "59.99"
       "w",
       {{45.5, 0, 0, 'S'}, {180, 59, 59.99f, 'W'}, {-163800, -651599.9900016785}},
       {" 45.5 ", " 0    ", " 0    "},
       {" 180  ", " 59   ", " 59.99"},
       "sw",
       0},
      {"12\r"
       "30.5\r"
       "N"
       "\r\r\r"
       "E",
       {{12, 30.5, 0, 'N'}, {0, 0, 0, 'E'}, {45030, 0}},
       {" 12   ", " 30.5 ", " 0    "},
       {" 0    ", " 0    ", " 0    "},
       "NE",
       0},
      {"90.\r"
       "S"
       "0\r"
       "0\r"
       "0\r"
       "W",
       {{89, 59, 0, 'S'}, {0, 0, 0, 'W'}, {-323940, 0}},
       {" 89   ", " 59   ", " 0    "},
       {" 0    ", " 0    ", " 0    "},
       "SW",
       0},
      {"00090"
       "s"
       "1\r"
       "2\r"
       "3\r"
       "e",
       {{89, 59, 0, 'S'}, {1, 2, 3, 'E'}, {-323940, 3723}},
       {" 89   ", " 59   ", " 0    "},
       {" 1    ", " 2    ", " 3    "},
       "se",
       0},
      {"90.5"
       "1\r"
       "60"
       "2\r"
       "3\r"
       "x"
       "n"
       "181"
       "1\r"
       "2\r"
       "3\r"
       "e",
       {{1, 2, 3, 'N'}, {1, 2, 3, 'E'}, {3723, 3723}},
       {" 1    ", " 2    ", " 3    "},
       {" 1    ", " 2    ", " 3    "},
       "ne",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    CoordinateForm f;
    f.Read(c.keys, 11, 41);
    EXPECT_EQ(f.station, c.station);
    const ScreenModel& screen = f.console.Screen();
    for (int i = 0; i < 3; ++i) {
      // With the form at column 41 the fields begin at column 65; reading from 64 also proves the
      // cell before them blank.
      EXPECT_EQ(screen.Text(11 + i, 64, 6), c.latShown[i]) << "latitude row " << i;
      EXPECT_EQ(screen.Text(15 + i, 64, 6), c.lonShown[i]) << "longitude row " << i;
    }
    EXPECT_EQ(screen.At(14, 65).ch, c.answersShown[0]);
    EXPECT_EQ(screen.At(18, 65).ch, c.answersShown[1]);
    EXPECT_EQ(f.BeepsHeard(), c.beeps);
  }
}

}  // namespace
}  // namespace qth
