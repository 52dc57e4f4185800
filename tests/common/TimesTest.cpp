// Times and their calendar fields (the test programs run with TZ=UTC), and the time selector.
#include <gtest/gtest.h>

#include <string>

#include "kelvo/FStat.h"

namespace {

struct Calendar {
  int year, month, day, hour, minute, second;
};

void ExpectCalendar(const Calendar& expected, const Kelvo::GTime& time) {
  EXPECT_EQ(expected.year, time.year);
  EXPECT_EQ(expected.month, time.month);
  EXPECT_EQ(expected.day, time.day);
  EXPECT_EQ(expected.hour, time.hour);
  EXPECT_EQ(expected.minute, time.minute);
  EXPECT_EQ(expected.second, time.second);
}

TEST(GTime, ConvertsSecondsToLocalCalendarFields) {
  struct Case {
    int64_t seconds;
    Calendar expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951782400 + 3723, {2000, 2, 29, 1, 2, 3}},
      {2147483647, {2038, 1, 19, 3, 14, 7}},
      {4102444799, {2099, 12, 31, 23, 59, 59}},
      // Beyond the host's range, or before 1970: no time.
      {-1, {0, 0, 0, 0, 0, 0}},
      {-86400, {0, 0, 0, 0, 0, 0}},
      {int64_t(1) << 62, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds));
    Kelvo::GTime fromConstructor(Kelvo::FTime2(c.seconds));
    ExpectCalendar(c.expected, fromConstructor);
    Kelvo::GTime fromSet;
    fromSet.year = 1234;
    fromSet.Set(Kelvo::FTime2(c.seconds));
    ExpectCalendar(c.expected, fromSet);
  }
}

TEST(FStat, GetTimePicksTheSelectedTimeAndIgnoresOthers) {
  Kelvo::FStat record;
  record.time_create = Kelvo::FTime2(86400);      // 1970-01-02
  record.time_access = Kelvo::FTime2(2 * 86400);  // 1970-01-03
  record.time_write = Kelvo::FTime2(3 * 86400);   // 1970-01-04
  struct Case {
    int selector;
    int day;
  } cases[] = {
      {Kelvo::FI_creation, 2}, {Kelvo::FI_access, 3}, {Kelvo::FI_modification, 4}, {3, 9}, {-1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Kelvo::GTime time;
    time.Reset();
    time.day = 9;
    record.GetTime(static_cast<Kelvo::FI_time_sel>(c.selector), time);
    EXPECT_EQ(c.day, time.day);
  }
  Kelvo::GTime time;
  record.GetCreationTime(time);
  EXPECT_EQ(2, time.day);
  record.GetAccessTime(time);
  EXPECT_EQ(3, time.day);
  record.GetModificationTime(time);
  EXPECT_EQ(4, time.day);
}

TEST(FStat, ResetClearsEveryFieldAndCopyTakesTheWholeName) {
  Kelvo::FStat record;
  record.attrib = 0x21;
  record.size = 7;
  record.time_write = Kelvo::FTime2(5);
  record.name[0] = 'a';
  record.name[sizeof record.name - 1] = 'z';
  Kelvo::FStat copy;
  copy = record;
  EXPECT_EQ('z', copy.name[sizeof copy.name - 1]);
  EXPECT_EQ(7, copy.size);
  record.Reset();
  EXPECT_EQ(0u, record.attrib);
  EXPECT_EQ(0, record.size);
  EXPECT_EQ(0, record.time_write.value);
  EXPECT_EQ(std::string(sizeof record.name, '\0'), std::string(record.name, sizeof record.name));
}

TEST(FTime2, AssigningALongAnswersTheArgument) {
  Kelvo::FTime2 time;
  EXPECT_EQ(-5L, (time = -5L));
  EXPECT_EQ(-5, time.value);
  Kelvo::FTime2 other(1);
  other = time;
  EXPECT_EQ(-5, other.value);
}

}  // namespace
