/*
 * Checks how errno values become numbered failures, and how Result and Status carry a failure on
 * with its code, detail and position unchanged.
 */
#include "platform/status.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Several errors share one code: ENOSPC, EDQUOT and EFBIG all give 61. EAGAIN and even 0, which is
// no error, give 57 as EIO does.
TEST(FailureCodeOfErrnoTest, SystemErrorsGiveTheNumbersOfTheFailureTable) {
  struct Case {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61},       {EFBIG, 61},  {EACCES, 70},
      {EPERM, 70},  {EROFS, 70},   {EEXIST, 58}, {ENAMETOOLONG, 64}, {EINVAL, 64}, {EISDIR, 75},
      {ELOOP, 75},  {EBADF, 54},   {EIO, 57},    {EAGAIN, 57},       {0, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureCodeOfErrno(c.error), c.code) << c.error;
}

TEST(FailureFromErrnoTest, SaysWhatFailedWhereAndHasNoPosition) {
  Failure failure = FailureFromErrno(ENOENT, "open", "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(failure.code, failure::kFileNotFound);
  // rfind from position 0 can match only at the start, so this is a prefix test and leaves the
  // wording after the colon open.
  EXPECT_EQ(failure.detail.rfind("open C:\\BBS\\DOOR.SYS: ", 0), 0u) << failure.detail;
  EXPECT_EQ(failure.position, 0);
}

TEST(StatusTest, ResultAndStatusCarryTheFailure) {
  Result<int> value(7);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
  Result<int> failed(Failure{failure::kInputPastEnd, "short", 50});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().code, 62);
  EXPECT_EQ(failed.failure().position, 50);
  EXPECT_TRUE(Status::Ok().ok());
  Status status(failed.failure());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().detail, "short");
}

}  // namespace
}  // namespace platform
