#pragma once
#include <string_view>
#include <vector>

#include "record/board.h"

// Moves with the KI2 text they must have, in the letters of
// positions_test_support.h: the unit test of the notation and its audit
// against the reference reading both take these.
namespace sashirok::record::test {

struct NotationExample {
  Side side;
  std::vector<std::string_view> pieces;
  std::string_view move;
  std::string_view expected;
  std::vector<std::string_view> in_hand = {};
};

// Two dragons or two horses that can both reach the square: 右 and 左 (or
// the movement) tell them apart, never 直.
inline const std::vector<NotationExample> kDragonAndHorsePairs = {
    // Both move back: the one on file 1 is the right one, the one straight
    // above the square the left one.
    {Side::black, {"+13RY", "+22RY"}, "1324RY", "２四竜右"},
    {Side::black, {"+13RY", "+22RY"}, "2224RY", "２四竜左"},
    // Both move up from one rank: the one straight below is 左, not 直.
    {Side::black, {"+24RY", "+14RY"}, "2423RY", "２三竜左"},
    {Side::black, {"+24RY", "+14RY"}, "1423RY", "２三竜右"},
    // Both on one rank and both move along it.
    {Side::black, {"+91RY", "+11RY"}, "9151RY", "５一竜左"},
    {Side::black, {"+91RY", "+11RY"}, "1151RY", "５一竜右"},
    // Horses.
    {Side::black, {"+91UM", "+81UM"}, "9182UM", "８二馬左"},
    {Side::black, {"+91UM", "+81UM"}, "8182UM", "８二馬右"},
    {Side::black, {"+56UM", "+77UM"}, "5655UM", "５五馬右"},
    {Side::black, {"+56UM", "+77UM"}, "7755UM", "５五馬左"},
    // White sees the board turned round.
    {Side::white, {"-97RY", "-88RY"}, "9786RY", "８六竜右"},
    {Side::white, {"-97RY", "-88RY"}, "8886RY", "８六竜左"},
};

}  // namespace sashirok::record::test
