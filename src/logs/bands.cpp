#include <array>
#include <charconv>

#include "logs_parts.h"

namespace qth::logs {
namespace {

// ADIF's bands by their edges in MHz, both included.
struct BandEdges {
  double lowest, highest;
  std::string_view band;
};
constexpr std::array<BandEdges, 33> Bands{{
    {0.1357, 0.1378, "2190m"},   {0.472, 0.479, "630m"},      {0.501, 0.504, "560m"},
    {1.8, 2.0, "160m"},          {3.5, 4.0, "80m"},           {5.06, 5.45, "60m"},
    {7.0, 7.3, "40m"},           {10.1, 10.15, "30m"},        {14.0, 14.35, "20m"},
    {18.068, 18.168, "17m"},     {21.0, 21.45, "15m"},        {24.89, 24.99, "12m"},
    {28.0, 29.7, "10m"},         {40.0, 45.0, "8m"},          {50.0, 54.0, "6m"},
    {54.000001, 69.9, "5m"},     {70.0, 71.0, "4m"},          {144.0, 148.0, "2m"},
    {222.0, 225.0, "1.25m"},     {420.0, 450.0, "70cm"},      {902.0, 928.0, "33cm"},
    {1240.0, 1300.0, "23cm"},    {2300.0, 2450.0, "13cm"},    {3300.0, 3500.0, "9cm"},
    {5650.0, 5925.0, "6cm"},     {10000.0, 10500.0, "3cm"},   {24000.0, 24250.0, "1.25cm"},
    {47000.0, 47200.0, "6mm"},   {75500.0, 81000.0, "4mm"},   {119980.0, 123000.0, "2.5mm"},
    {134000.0, 149000.0, "2mm"}, {241000.0, 250000.0, "1mm"}, {300000.0, 7500000.0, "submm"},
}};

}  // namespace

std::string_view BandOfFrequency(std::string_view mhz) {
  double value = 0;
  const auto [end, error] = std::from_chars(mhz.data(), mhz.data() + mhz.size(), value);
  if (error != std::errc() || end != mhz.data() + mhz.size()) return {};
  for (const BandEdges& edges : Bands)
    if (value >= edges.lowest && value <= edges.highest) return edges.band;
  return {};
}

std::size_t BandRank(std::string_view band) {
  for (std::size_t i = 0; i < Bands.size(); ++i)
    if (Bands[i].band == band) return i;
  return Bands.size();
}

}  // namespace qth::logs
