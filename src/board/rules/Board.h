#pragma once
// The board as the rules see it: cells as ordered pawn lists with a protected flag, pawns
// with a path index and pair links, seats with their home lock and finished pawns.
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <span>

#include "board/rules/BoardLayout.h"
#include "board/rules/Mode.h"

namespace vn::rules {

inline constexpr int kMaxSeats = 4;
inline constexpr int kMinSeats = 2;
inline constexpr int kBasePosition = -1;
inline constexpr int kNoPartner = -1;

// Left uninitialised by default so that pawn lists cost nothing to create; `PawnId{}` is
// seat 0, pawn 0.
struct PawnId {
  std::int8_t seat;
  std::int8_t pawn;
  friend bool operator==(const PawnId&, const PawnId&) = default;
};

constexpr PawnId pawnId(int seat, int pawn) {
  return {static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)};
}

// An ordered list of pawns with room for every pawn of a full board. It keeps how many pawns
// of each seat it holds, so that a bot scores a landing without walking the list.
class PawnList {
 public:
  static constexpr int kCapacity = kMaxSeats * kPawnsPerSeat;

  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  PawnId operator[](int i) const { return items_[i]; }
  const PawnId* begin() const { return items_.data(); }
  const PawnId* end() const { return items_.data() + count_; }
  std::span<const PawnId> view() const { return {items_.data(), static_cast<size_t>(count_)}; }
  bool contains(PawnId p) const {
    for (int i = 0; i < count_; ++i) {
      if (items_[i] == p) return true;
    }
    return false;
  }
  int countOfSeat(int seat) const {
    assert(seat >= 0 && seat < kMaxSeats && "a seat of the board");
    return seatCounts_[seat];
  }

  void push_back(PawnId p) {
    assert(count_ < kCapacity && "a cell holds at most every pawn of the board");
    assert(p.seat >= 0 && p.seat < kMaxSeats && "a pawn of a seat of the board");
    items_[count_++] = p;
    ++seatCounts_[p.seat];
  }
  void push_front(PawnId p);
  // Removes the first occurrence; nothing happens when the pawn is not listed.
  void remove(PawnId p);
  void clear() {
    count_ = 0;
    seatCounts_ = {};
  }

 private:
  std::array<PawnId, kCapacity> items_;  // only the first count_ entries are read
  std::uint8_t count_ = 0;
  std::array<std::uint8_t, kMaxSeats> seatCounts_{};
};

// Some pawns of one seat as bits (bit i: pawn i), read in pawn order. Legality answers in
// this form: four tests give four bits, with no list to fill.
class PawnMask {
 public:
  class Iterator {
   public:
    Iterator(std::int8_t seat, unsigned bits) : seat_(seat), bits_(bits) {}
    PawnId operator*() const {
      return {seat_, static_cast<std::int8_t>(std::countr_zero(bits_))};
    }
    Iterator& operator++() {
      bits_ &= bits_ - 1;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.bits_ == b.bits_; }

   private:
    std::int8_t seat_;
    unsigned bits_;
  };

  PawnMask() = default;
  PawnMask(int seat, unsigned bits) : seat_(static_cast<std::int8_t>(seat)), bits_(bits) {
    assert(bits < (1u << kPawnsPerSeat) && "bits of one seat's pawns");
  }

  int seat() const { return seat_; }
  unsigned bits() const { return bits_; }
  // Counted from a table of sixteen nibbles: the plain build has no population-count
  // instruction, and the library call costs more than the rest of a dice reaction.
  int size() const { return static_cast<int>(0x4332322132212110ull >> (bits_ * 4) & 0xFu); }
  bool empty() const { return bits_ == 0; }
  bool contains(PawnId p) const { return p.seat == seat_ && (bits_ >> p.pawn & 1u) != 0; }
  // The `i`-th pawn in pawn order; assumes i < size().
  PawnId operator[](int i) const {
    assert(i >= 0 && i < size() && "an index within the mask");
    unsigned b = bits_;
    for (; i > 0; --i) b &= b - 1;
    return {seat_, static_cast<std::int8_t>(std::countr_zero(b))};
  }
  Iterator begin() const { return {seat_, bits_}; }
  Iterator end() const { return {seat_, 0}; }

 private:
  std::int8_t seat_ = 0;
  unsigned bits_ = 0;
};

struct Cell {
  PawnList pawns;  // in the order in which they arrived
  bool isProtectedPlace = false;
};

struct Pawn {
  std::int8_t currentPosition = kBasePosition;  // path index, -1 in base
  std::int8_t pawnInJoint = kNoPartner;         // partner's pawn index within the seat
  bool mainInJoint = false;
  // Between leaving its cell and the end of its last hop; currentPosition already names
  // the arrival cell.
  bool travelling = false;

  bool isOnBoard() const { return currentPosition != kBasePosition; }
  bool inPair() const { return pawnInJoint != kNoPartner; }
};

enum class SeatState : std::uint8_t { Playing, Finished, Left };

struct Seat {
  std::array<Pawn, kPawnsPerSeat> pawns{};
  int boardPosition = 0;
  bool canEnterHome = false;
  int finishedPawns = 0;
  SeatState state = SeatState::Playing;
};

// Board positions a simulated table uses: two seats sit opposite each other.
std::array<int, kMaxSeats> defaultBoardPositions(int seatCount);

class Board {
 public:
  // `boardPositions[s]` is where seat s sits around the board (distinct, 0..3).
  Board(GameMode mode, std::span<const int> boardPositions);
  Board(GameMode mode, int seatCount);

  GameMode mode() const { return mode_; }
  int seatCount() const { return seatCount_; }
  bool validPawn(PawnId p) const {
    return p.seat >= 0 && p.seat < seatCount_ && p.pawn >= 0 && p.pawn < kPawnsPerSeat;
  }

  const Seat& seat(int s) const { return seats_[s]; }
  Seat& seat(int s) { return seats_[s]; }
  const Pawn& pawn(PawnId p) const { return seats_[p.seat].pawns[p.pawn]; }
  Pawn& pawn(PawnId p) { return seats_[p.seat].pawns[p.pawn]; }
  const Cell& cell(CellId c) const { return cells_[c]; }
  Cell& cell(CellId c) { return cells_[c]; }

  // The cell at `pathIndex` of seat `s`'s path.
  CellId pathCellOf(int s, int pathIndex) const { return paths_[s][pathIndex]; }
  std::span<const CellId, kPathLength> path(int s) const { return paths_[s]; }
  // The cell a pawn on the board stands on (or travels to).
  CellId cellOf(PawnId p) const { return paths_[p.seat][pawn(p).currentPosition]; }
  PawnId partnerOf(PawnId p) const { return pawnId(p.seat, pawn(p).pawnInJoint); }
  // A pawn in a pair standing first in a cell that holds more than one pawn blocks it.
  bool isBlockade(CellId c) const {
    const PawnList& list = cells_[c].pawns;
    return list.size() > 1 && pawn(list[0]).inPair();
  }
  int playingSeatCount() const;

  // Deep check: every pawn on the board listed exactly once, in its own cell (unless
  // travelling); pawns in base or travelling in no list; pair links symmetric with one
  // main member on one cell; positions in range; finished pawns counted.
  bool isConsistent() const;

 private:
  GameMode mode_;
  int seatCount_;
  std::array<Seat, kMaxSeats> seats_{};
  std::array<std::array<CellId, kPathLength>, kMaxSeats> paths_{};
  std::array<Cell, kCellCount> cells_{};
};

}  // namespace vn::rules
