// A game killed in the middle of saving: every write it had been told was done must be there.
//
// A forked child opens the store and writes a stream of steps, reporting each acknowledged step
// through a pipe. The parent kills it with SIGKILL once enough steps are acknowledged (a count,
// not a time), then reopens the file. Even steps are single writes; odd steps are two-key
// batches, which must be found whole or not at all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

constexpr int32_t kMaxSteps = 100000;    // the child never runs longer than this
constexpr int32_t kKillAfterAcks = 300;  // the parent kills once this many steps are done

std::string StepKey(int32_t step) {
  return "step " + std::to_string(step);
}
std::string PairKey(int32_t step) {
  return "pair " + std::to_string(step);
}

bool WriteStep(SettingsStore& store, int32_t step) {
  if (step % 2 == 0) return store.SetInt(StepKey(step), step);
  StoreBatch batch;
  batch.SetInt(StepKey(step), step).SetInt(PairKey(step), -step);
  return store.Apply(batch);
}

// The child: never returns into the test framework.
[[noreturn]] void WriteUntilKilled(const std::string& path, int ackFd) {
  StoreOpenResult opened = SettingsStore::Open(path);
  if (!opened) _exit(3);
  for (int32_t step = 0; step < kMaxSteps; ++step) {
    if (!WriteStep(*opened.store, step)) _exit(4);
    if (write(ackFd, &step, sizeof step) != sizeof step) _exit(5);
  }
  _exit(0);
}

// Reads acknowledgements until `killAt` of them arrived (then kills the child) or the pipe
// closes; returns the last acknowledged step, -1 if none.
int32_t CollectAcks(int ackFd, pid_t child, int32_t killAt) {
  int32_t last = -1;
  int32_t count = 0;
  bool killed = false;
  int32_t step = 0;
  while (read(ackFd, &step, sizeof step) == sizeof step) {
    EXPECT_EQ(step, last + 1) << "acknowledgements out of order";
    last = step;
    if (++count == killAt && !killed) {
      kill(child, SIGKILL);
      killed = true;
    }
  }
  return last;
}

TEST(StoreKillTest, EveryAcknowledgedWriteSurvivesSigkill) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    WriteUntilKilled(path, fds[1]);
  }
  close(fds[1]);
  const int32_t lastAck = CollectAcks(fds[0], child, kKillAfterAcks);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child ended on its own (status " << status << ") after step " << lastAck;
  ASSERT_GE(lastAck, kKillAfterAcks - 1);

  StoreOpenResult opened = SettingsStore::Open(path);
  ASSERT_TRUE(opened) << opened.error.message;
  const SettingsStore& store = *opened.store;
  for (int32_t step = 0; step <= lastAck; ++step) {
    ASSERT_EQ(store.GetInt(StepKey(step), -1), step) << "acknowledged step " << step << " lost";
    if (step % 2 == 1) {
      ASSERT_EQ(store.GetInt(PairKey(step), 1), -step) << "half a batch";
    }
  }
  // At most the one step in flight when the kill landed may be there without its
  // acknowledgement, and then whole.
  const int32_t inFlight = lastAck + 1;
  if (store.HasKey(StepKey(inFlight)) && inFlight % 2 == 1) {
    EXPECT_EQ(store.GetInt(PairKey(inFlight), 1), -inFlight) << "half a batch";
  }
  if (!store.HasKey(StepKey(inFlight))) {
    EXPECT_FALSE(store.HasKey(PairKey(inFlight)));
  }
  EXPECT_FALSE(store.HasKey(StepKey(inFlight + 1)));
}

}  // namespace
}  // namespace cb
