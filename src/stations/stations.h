// A station as written: the entry form's limits, the reading of a
// coordinate, a position or a locator written as text, the Maidenhead
// locators, and the masks its results are printed with. The screens and the
// command line both take them from here, so that they agree to the letter.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy.h"
#include "numbers.h"

namespace qth {

// The entry form's limits, held as it holds them, in single precision:
// degrees up to 90 or 180, minutes and seconds up to 59.99.
inline constexpr float LatitudeDegreeLimit = 90;
inline constexpr float LongitudeDegreeLimit = 180;
inline constexpr float MinuteLimit = 59.99f;
// Latitudes stop short of the pole, where bearings lose their meaning: 90
// degrees is taken as 89 degrees 59 minutes.
inline constexpr float PoleDegrees = LatitudeDegreeLimit;
inline constexpr float CappedDegrees = 89;
inline constexpr float CappedMinutes = 59;

// The masks the results are printed through: a distance "#####.#" in km, a
// bearing "###.#" in degrees.
inline constexpr int PathDigitPositions = 5;
inline constexpr int BearingDigitPositions = 3;

// Text that is no station: the message names the word and what is wrong.
struct StationError {
  std::string message;
};

// A word as a message shows it: quoted, printable ASCII only (anything else
// as \xNN, so nothing read reaches a terminal as a control sequence), and
// cut short when long.
std::string Quoted(std::string_view argument);

// Seconds of arc as a whole number of 10^-20 seconds, so that any coordinate
// written with up to 20 decimal places is held exactly.
__extension__ typedef unsigned __int128 ExactUnits;

enum class Axis { Latitude, Longitude };

// A coordinate as written: its parts as the entry form holds them, in single
// precision, and its magnitude exactly. The pole cap is applied to both.
struct Coordinate {
  float degrees = 0, minutes = 0, seconds = 0;
  bool negative = false;  // south or west
  ExactUnits exact = 0;
};
// Signed decimal degrees, D[:M[:S]] with its hemisphere letter, and the
// pasted forms (51°30'30"N, 51° 30.5′ N, N051 30.500, 51.5 N).
// `argument` is the word named in messages; `text` the coordinate inside it.
// Throws StationError.
Coordinate ReadCoordinate(std::string_view text, Axis axis, std::string_view argument,
                          Arithmetic arithmetic);
// ADIF's LAT and LON, XDDD MM.MMM: the minutes' fraction becomes seconds
// exactly (0.001 minute is 0.06 seconds), so every location is read to the
// digit, then read as ReadCoordinate reads D:M:S and a letter. Throws
// StationError.
Coordinate ReadAdifCoordinate(std::string_view text, Axis axis, Arithmetic arithmetic);
// Seconds of arc as the entry form computes them from its parts.
ArcSeconds FormArcSeconds(const Coordinate& coordinate);
// A coordinate written as plain decimal degrees, signed or not ("51.5074",
// "-0.1278", "+5", ".5"), below its axis's limit: its seconds of arc, those
// of FormArcSeconds(ReadCoordinate(word, ...)) with the shortcuts, without
// the exact units that no limit short of the edge needs. Nothing for every
// other word (and for a value at or past the limit), which ReadCoordinate
// then reads.
std::optional<ArcSeconds> PlainDegreesArcSeconds(std::string_view word, Axis axis);
// The same for the number that `text` begins with, up to the first
// character that cannot go on with it, and its length: a word of its own
// where that character is a blank or the text's end. False where there is
// none.
bool PlainDegreesPrefix(std::string_view text, Axis axis, std::size_t& length,
                        ArcSeconds& arcSeconds);

struct WrittenPosition {
  Coordinate lat, lon;
  Position Binary() const { return {FormArcSeconds(lat), FormArcSeconds(lon)}; }
};

// The words of a query with coordinates as people paste them put together:
// "51°", "30.5′", "N" as one word, "51.5074," and "-0.1278" as
// "51.5074,-0.1278", and one argument holding blanks taken as the words
// between them. Words of no such form come back as they are.
class PastedWords {
 public:
  // Valid until the next call.
  std::span<const std::string_view> Of(std::span<const std::string_view> words);

 private:
  // A word put together: its place in text_, the parts whose signs it
  // holds (one bit a part, degrees lowest) and whether it holds a blank.
  struct Piece {
    std::size_t start, length;
    unsigned marks;
    bool blank;
  };
  void Add(std::string_view piece);
  void Append(std::string_view glue, std::string_view piece, unsigned parts);
  std::string_view View(const Piece& piece) const;

  std::string text_;
  std::vector<Piece> pieces_;
  std::vector<std::string_view> words_;
};

// A position written with blanks between its parts, as many lists write it:
// the words "40 42 51 N 74 0 21 W" (or as PastedWords gives them) as its
// two coordinates "40 42 51 N" and "74 0 21 W", each a latitude of up to
// three parts and N or S, then a longitude and E or W; the other words as
// they are. Empty when the words hold no such position.
std::vector<std::string> SpacedPositionWords(std::span<const std::string_view> words);

// Whether a word is a locator rather than a coordinate: it begins with a
// letter, not with a hemisphere letter before a digit (N051), and is no
// spelling of a non-number (nan, inf).
bool IsLocatorWord(std::string_view word);
// "51,5", "-0,1278", "51:30,5N": a comma between digits where a decimal
// point belongs, which could as well be a latitude and a longitude and so
// is neither.
bool IsDecimalComma(std::string_view word);
// "nan", "-inf", "Infinity" and the like, which no coordinate may be.
bool IsNonNumberWord(std::string_view word);

// One level of the locator grid: the size of its cells along each axis, and
// the character that stands for digit 0 and how many digits there are.
struct LocatorLevel {
  ArcSeconds lonStep;
  ArcSeconds latStep;
  char base;
  int digits;
};
// Field, square, subsquare, extended square and extended subsquare; each
// level gives two characters, longitude first. The grid's definition, which
// the readers, the locators and the tests that make locators all take.
inline constexpr std::array<LocatorLevel, 5> LocatorLevels{{
    {72000, 36000, 'A', 18},
    {7200, 3600, '0', 10},
    {300, 150, 'A', 24},
    {30, 15, '0', 10},
    {1.25, 0.625, 'A', 24},
}};
inline constexpr int ScreenLocatorLength = 6;

// A locator of 4, 6, 8 or 10 characters, checked place by place; returned in
// upper case. Throws StationError.
std::string ReadLocator(std::string_view argument);

// The locator of a position, `length` characters long (4, 6, 8 or 10). A
// point on a cell boundary belongs to the cell north and east of it, except
// on 180 degrees east, which belongs to the cells west of it; a longitude
// past 180 degrees gets the locator of the same meridian a whole turn back.
std::string PositionToLocator(const Position& position, int length = ScreenLocatorLength);
// The same written into `locator`, the room it has kept.
void PositionToLocator(const Position& position, int length, std::string& locator);

// The locator of 8 or 10 characters of a coordinate exactly as written: no
// binary rounding, so a point written on a cell edge is in the cell that
// begins there.
std::string ExactLocator(const WrittenPosition& position, int length);

// The centre of the cell that a locator of 4, 6, 8 or 10 characters names;
// lower case is taken as upper case.
Station LocatorToPosition(std::string_view locator);
// A word that ReadLocator takes, read without the exception and without
// the degree-minute-second parts: true, its text in upper case and the
// position of LocatorToPosition's centre; false, with nothing set, for
// every word ReadLocator refuses.
bool ReadLocatorCentre(std::string_view word, std::string& locator, Position& centre);

// A cell of the grid, or a block of them: its south-west corner and its
// size in seconds of arc.
struct GridBox {
  Position southWest;
  ArcSeconds lonSize = 0, latSize = 0;
  // On its edges too; a box across the date line holds both its sides.
  bool Holds(const Position& position) const;
  // Its middle; a locator's cell gives the very centre LocatorToPosition
  // gives, every sum on the way exact.
  Position Centre() const;
};
// The cell of a locator of 2, 4, 6, 8 or 10 characters, read already.
GridBox LocatorBox(std::string_view locator);
// A 20 by 10 degree field, two letters A to R in either case.
bool IsFieldLocator(std::string_view text);

// Where a station on a grid line or corner stands, from the two or four
// squares it names (4 or 6 characters, any case, any order, with commas
// between): the middle of the edge two share, the corner four share.
struct GridPoint {
  Position position;
  GridBox box;     // the squares together
  int length = 0;  // of their locators
};
// Throws StationError, naming the squares, when they share no edge or
// corner.
GridPoint SharedGridPoint(std::string_view list);

// One end of a path, and the locator shown for it.
struct PathEnd {
  Position position;
  std::string locator;
};

}  // namespace qth
