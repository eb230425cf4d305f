#include "netmail/postrel/acceptance.h"

#include <gtest/gtest.h>

namespace postrel {
namespace {

const std::string kOwn = "1:374/14.0";
const std::string kHome = "1:374/16.0";
const std::string kPeer = "1:374/18.0";

StoreVersions From(const std::string& home, uint64_t version) {
  return StoreVersions{home, {{version, 0x1234}}};
}

// A store known here, homed at kHome, in an update kHome sent itself, version 20 of it.
StoreFacts Known() {
  StoreFacts facts;
  facts.code = "FAR";
  facts.own = kOwn;
  facts.heldHome = kHome;
  facts.carriesRegistry = true;
  facts.sentHome = kHome;
  facts.sender = kHome;
  facts.firstSender = kHome;
  facts.version = 20;
  facts.held = From(kHome, 10);
  return facts;
}

struct JudgeCase {
  const char* what;
  StoreFacts facts;
  Take take;
  const char* reason;  // a part of it
};

template <typename Change>
StoreFacts With(Change change) {
  StoreFacts facts = Known();
  change(facts);
  return facts;
}

TEST(JudgeStoreTest, AStoreChangesOnlyWithANewerVersionFromItsHome) {
  const JudgeCase cases[] = {
      {"newer, from its home", Known(), Take::kInstall, ""},
      {"newer, first sent by its home, passed on by a peer",
       With([](StoreFacts& f) { f.sender = kPeer; }), Take::kInstall, ""},
      {"the same version again", With([](StoreFacts& f) { f.version = 10; }), Take::kPassOver,
       "Version 10 of store FAR is here already"},
      {"an older version arriving late, whatever its file time",
       With([](StoreFacts& f) { f.version = 9; }), Take::kPassOver,
       "Version 9 of store FAR is older than version 10 here"},
      {"no version known here yet", With([](StoreFacts& f) { f.held.reset(); }), Take::kInstall,
       ""},
      {"from a peer its home never sent",
       With([](StoreFacts& f) { f.sender = f.firstSender = kPeer; }), Take::kRefuse,
       "store FAR is homed at 1:374/16.0, and this update neither comes from there"},
      {"another home for a store known here", With([](StoreFacts& f) { f.sentHome = kPeer; }),
       Take::kRefuse, "it would move the home of store FAR from 1:374/16.0 to 1:374/18.0"},
      {"another home, sent by its home itself",
       With([](StoreFacts& f) { f.sentHome = "2:1/1.0"; }), Take::kRefuse,
       "it would move the home"},
      {"a registry file that is none", With([](StoreFacts& f) { f.sentHome.reset(); }),
       Take::kRefuse, "its FAR.INF is no registry file"},
      {"the registry file here unreadable",
       With([](StoreFacts& f) { f.heldUnreadable = "too short"; }), Take::kRefuse,
       "the registry file of store FAR here cannot be read (too short)"},
      // BBSes of older programs send no versions.
      {"no version, from its home, changed",
       With([](StoreFacts& f) {
         f.version.reset();
         f.held.reset();
       }),
       Take::kInstall, ""},
      {"no version, from its home, the files here already",
       With([](StoreFacts& f) {
         f.version.reset();
         f.held.reset();
         f.changed = false;
       }),
       Take::kPassOver, "The files of store FAR are here already"},
      {"no version, from its home, where a version is known",
       With([](StoreFacts& f) { f.version.reset(); }), Take::kInstall, ""},
      {"no version, from a peer its home never sent, the files here already",
       With([](StoreFacts& f) {
         f.version.reset();
         f.sender = f.firstSender = kPeer;
         f.changed = false;
       }),
       Take::kPassOver, "The files of store FAR from 1:374/18.0 are here already"},
      {"no version, passed on by a peer, where a version is known",
       With([](StoreFacts& f) {
         f.version.reset();
         f.sender = kPeer;
       }),
       Take::kPassOver, "version 10 from its home is here, passed over"},
  };
  for (const JudgeCase& c : cases) {
    const Verdict verdict = JudgeStore(c.facts);
    EXPECT_EQ(verdict.take, c.take) << c.what << ": " << verdict.reason;
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << verdict.reason;
  }
}

TEST(JudgeStoreTest, AStoreHomedHereIsNeverTakenAndItsOwnUpdateIsPassedOver) {
  StoreFacts facts = Known();
  facts.heldHome = facts.sentHome = kOwn;
  facts.sender = kHome;
  facts.held = From(kOwn, 30);
  facts.ownUpdate = true;
  Verdict echo = JudgeStore(facts);
  EXPECT_EQ(echo.take, Take::kPassOver);
  EXPECT_NE(echo.reason.find("its own update came back from 1:374/16.0"), std::string::npos);
  facts.ownUpdate = false;  // other files, whatever version or first sender it claims
  facts.firstSender = kOwn;
  Verdict other = JudgeStore(facts);
  EXPECT_EQ(other.take, Take::kRefuse);
  EXPECT_EQ(other.reason, "store FAR is homed on this BBS");
}

TEST(JudgeStoreTest, ANewStoreComesWithItsRegistryFileFromItsHomeAndNotHomedHere) {
  StoreFacts facts = Known();
  facts.heldHome.reset();
  facts.held.reset();
  EXPECT_EQ(JudgeStore(facts).take, Take::kInstall);
  StoreFacts claimsHere = facts;
  claimsHere.sentHome = kOwn;
  claimsHere.sender = claimsHere.firstSender = kOwn;
  EXPECT_EQ(JudgeStore(claimsHere).reason,
            "its FAR.INF names this BBS as the home of store FAR, which this mall does not have");
  StoreFacts noRegistry = facts;
  noRegistry.carriesRegistry = false;
  noRegistry.sentHome.reset();
  EXPECT_EQ(JudgeStore(noRegistry).take, Take::kRefuse);
  StoreFacts notFromHome = facts;
  notFromHome.sender = notFromHome.firstSender = kPeer;
  EXPECT_EQ(JudgeStore(notFromHome).take, Take::kRefuse);
}

}  // namespace
}  // namespace postrel
