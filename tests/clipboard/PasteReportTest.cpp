// What a selection tells its caller about a paste: where each item would land (and which items
// a paste leaves out), and, when asked for, each item whose copy or folder failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard/ClipboardTestSupport.h"
#include "clipboard/TreeSnapshot.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoTest::CallbackCall;
using KelvoTest::CallbackScript;
using KelvoTest::Snapshot;
using KelvoTest::TempDrive;
using KelvoTest::ToUserData;
using KelvoTest::TreeSnapshot;

namespace {

using Calls = std::vector<CallbackCall>;

constexpr int kPaste = FCutCopyParams::kReasonPaste;
constexpr int kFailed = FCutCopyParams::kReasonFailed;
constexpr int kDone = FCutCopyParams::kReasonDone;

class PasteReport : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("src/a.wav", "alpha");
    drive.WriteFile("src/Kits/kick.wav", "thump");
    drive.WriteFile("src/z.wav", "zed");
  }

  FString Path(const std::string& relative) const { return FString(drive.Host(relative).c_str()); }
  std::string Rendered(const FString& path) const {
    char* text = path.GetPath(true, true);
    const std::string copy = text != nullptr ? text : "";
    free(text);
    return copy;
  }

  TempDrive drive;
};

TEST_F(PasteReport, DestinationsAreTheTargetWithEachItem) {
  FString source = Path("src/");
  ASSERT_TRUE(source.Copy(7, "*", nullptr, 0));
  const FCutCopyParams* selection = source.GetCutCopy();
  ASSERT_EQ(KelvoTest::ItemsOf(selection),
            (std::vector<std::string>{"a.wav", "Kits/", "Kits/kick.wav", "z.wav"}));
  const FString target = Path("dst/");
  const std::string base = Rendered(target);
  for (int i = 0; i < selection->GetCount(); ++i) {
    SCOPED_TRACE(selection->GetItem(i));
    FString destination;
    ASSERT_TRUE(selection->GetDestination(i, target, &destination));
    EXPECT_EQ(Rendered(destination), base + selection->GetItem(i));
  }
  FString unused;
  EXPECT_FALSE(selection->GetDestination(-1, target, &unused));
  EXPECT_FALSE(selection->GetDestination(selection->GetCount(), target, &unused));
  EXPECT_FALSE(selection->GetDestination(0, target, nullptr));
  EXPECT_FALSE(drive.Exists("dst"));  // nothing on disc was touched
}

TEST_F(PasteReport, ItemsThePasteLeavesOutHaveNoDestination) {
  // Names from outside input, and a folder pasted into its own tree.
  FCutCopyParams selection(nullptr, 0, Path("src/"));
  for (const char* item : {"../up.wav", "Kits/../../up.wav", "./", "a\\b.wav", "a.wav", "Kits/"}) {
    ASSERT_EQ(selection.AppendFile(item), 0);
  }
  const std::vector<bool> lands = {false, false, false, false, true, false};
  const FString intoOwnTree = Path("src/Kits/Sub/");
  for (int i = 0; i < selection.GetCount(); ++i) {
    SCOPED_TRACE(selection.GetItem(i));
    FString destination;
    EXPECT_EQ(selection.GetDestination(i, intoOwnTree, &destination), lands[size_t(i)]);
  }
  // The paste agrees: only a.wav arrives, nothing lands above the target.
  EXPECT_EQ(selection.Paste(intoOwnTree), 0);
  EXPECT_EQ(Snapshot(drive.Path("src/Kits/Sub")), (TreeSnapshot{{"a.wav", "alpha"}}));
  EXPECT_FALSE(drive.Exists("src/Kits/up.wav"));
  EXPECT_FALSE(drive.Exists("up.wav"));
}

TEST_F(PasteReport, FailedItemsAreToldOnlyWhenAskedFor) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    FString source = Path("src/");
    ASSERT_TRUE(source.Copy(7, "*", nullptr, 0));
    if (asked) source.GetCutCopy()->SetOptions(FCutCopyParams::kReportFailures);
    // The source of a.wav goes before the paste, and a file stands where Kits/ is to be made.
    drive.Remove("src/a.wav");
    drive.WriteFile("dst/Kits", "in the way");
    CallbackScript script;
    ASSERT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
    Calls expected = {{"a.wav", kPaste},
                      {"Kits/", kPaste},
                      {"Kits/kick.wav", kPaste},
                      {"z.wav", kPaste},
                      {"(null)", kDone}};
    if (asked) {
      expected.insert(expected.begin() + 1, {"a.wav", kFailed});
      expected.insert(expected.begin() + 3, {"Kits/", kFailed});
      expected.insert(expected.begin() + 5, {"Kits/kick.wav", kFailed});
    }
    EXPECT_EQ(script.calls, expected);
    EXPECT_EQ(Snapshot(drive.Path("dst")),
              (TreeSnapshot{{"Kits", "in the way"}, {"z.wav", "zed"}}));
    drive.Remove("dst/Kits");
    drive.Remove("dst/z.wav");
    drive.WriteFile("src/a.wav", "alpha");
  }
}

TEST_F(PasteReport, AnAbortAtAFailureStopsThePaste) {
  FString source = Path("src/");
  ASSERT_TRUE(source.Cut(2, "*", nullptr, 0));
  source.GetCutCopy()->SetOptions(FCutCopyParams::kReportFailures);
  drive.Remove("src/a.wav");
  CallbackScript script;
  script.Answer("a.wav", kFailed, FCutCopyParams::kAnswerAbort);
  EXPECT_FALSE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
  EXPECT_EQ(script.calls, (Calls{{"a.wav", kPaste}, {"a.wav", kFailed}}));
  // Nothing after the failure was pasted, and the cut removed no source.
  EXPECT_FALSE(drive.Exists("dst/z.wav"));
  EXPECT_TRUE(drive.Exists("src/z.wav"));
  ASSERT_NE(source.GetCutCopy(), nullptr);
}

// A disc whose KIT 2 directory lies past the medium and whose image ends before partition B.
KelvoDisc::Disc DamagedDisc() {
  KelvoDisc::Disc disc = KelvoTest::TwoPartitionDisc();
  disc.partitions[0].volumes[1].directoryBlockField = 60000;
  disc.truncateTo = KelvoTest::PartitionStartByte(disc, 1);
  return disc;
}

TEST(UnreadFolderReport, TheSelectionKeepsUnreadFoldersAndThePasteTellsOfEach) {
  KelvoTest::ImageDrive disc(DamagedDisc());
  TempDrive drive;
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    FString source(disc.Path().c_str());
    ASSERT_TRUE(source.Copy(7, "*", nullptr, 0));
    const FCutCopyParams copy(*source.GetCutCopy());  // copies carry them too
    for (const FCutCopyParams* selection :
         {static_cast<const FCutCopyParams*>(source.GetCutCopy()), &copy}) {
      EXPECT_EQ(KelvoTest::ItemsOf(selection),
                (std::vector<std::string>{"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 2/"}));
      ASSERT_EQ(selection->GetUnreadCount(), 2);
      EXPECT_STREQ(selection->GetUnreadFolder(0), "A/KIT 2/");
      EXPECT_STREQ(selection->GetUnreadReason(0), "cannot read the volume's directory");
      EXPECT_STREQ(selection->GetUnreadFolder(1), "B/");
      EXPECT_STREQ(selection->GetUnreadReason(1), "cannot read the partition header");
      EXPECT_EQ(selection->GetUnreadFolder(2), nullptr);
    }
    if (asked) source.GetCutCopy()->SetOptions(FCutCopyParams::kReportFailures);
    CallbackScript script;
    const FString target(drive.Host("dst/").c_str());
    EXPECT_TRUE(source.Paste(target, &CallbackScript::Callback, ToUserData(&script)));
    Calls expected = {{"A/", kPaste},
                      {"A/KIT 1/", kPaste},
                      {"A/KIT 1/KICK.S", kPaste},
                      {"A/KIT 2/", kPaste},
                      {"(null)", kDone}};
    if (asked) {
      expected.insert(expected.begin() + 4, {"A/KIT 2/", kFailed});
      expected.insert(expected.begin() + 5, {"B/", kFailed});
    }
    EXPECT_EQ(script.calls, expected);
    // What can be read is there; the unread volume is no empty folder.
    EXPECT_EQ(Snapshot(drive.Path("dst")),
              (TreeSnapshot{{"A/", ""}, {"A/KIT 1/", ""}, {"A/KIT 1/KICK.S", "\x01\x02"}}));
    drive.Remove("dst");
  }
}

}  // namespace
