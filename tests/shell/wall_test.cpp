// The wall display's core: where it finds the board, how it pages and counts,
// how a change made elsewhere reaches it, and that it writes nothing.
#include "shell/wall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "store/people.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/tempdir.h"

namespace tavlex::test {
namespace {

namespace fs = std::filesystem;

TEST(WallText, PagesCountsAndLayout) {
  EXPECT_EQ(shell::page_count(0, 5), 1);
  EXPECT_EQ(shell::page_count(5, 5), 1);
  EXPECT_EQ(shell::page_count(6, 5), 2);
  EXPECT_EQ(shell::page_count(3, 0), 3);  // a page holds one line at least
  EXPECT_EQ(shell::page_text(2, 3), "page 2 of 3");
  EXPECT_EQ(shell::page_text(1, 1), "");
  EXPECT_EQ(shell::counts_text({5, 3, 1}), "In 5   Out 3   Unavailable 1");

  const shell::WallLayout hd = shell::wall_layout(1920, 1080);
  EXPECT_EQ(hd.line_px, 67);
  EXPECT_EQ(hd.rows_per_page, 13);
  EXPECT_GE(hd.font_px, 40);
  const shell::WallLayout tiny = shell::wall_layout(320, 200);  // the line keeps its least height
  EXPECT_EQ(tiny.line_px, 24);
  EXPECT_EQ(tiny.rows_per_page, 5);
  EXPECT_EQ(shell::wall_layout(320, 50).rows_per_page, 1);
}

TEST(WallDataDir, CommandLineThenConfiguredElseNone) {
  TempDir dir;
  fs::create_directories(dir.file("xdg"));
  std::ofstream(dir.file("xdg/KESTRIN.INI")) << "[TAVLEX]\nDataPath=/srv/board\n";
  identity::DataDirPlaces places{dir.file("own/KESTRIN.INI"), {dir.file("xdg/KESTRIN.INI")}, dir.file("personal")};

  EXPECT_EQ(*shell::wall_data_dir({" /mnt/wall "}, places), "/mnt/wall");
  EXPECT_EQ(*shell::wall_data_dir({}, places), "/srv/board");
  places.system_ini_paths.clear();
  auto none = shell::wall_data_dir({}, places);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, ErrorCode::NotFound);
  EXPECT_NE(none.error().message.find("DataPath"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("personal")));  // nothing is made
}

// Every file of the data directory: its size, a hash of its bytes and its
// time of change, short enough to read in a failure.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string bytes = read_file(e.path().string());
    files[e.path().filename().string()] = std::to_string(bytes.size()) + " " +
                                          std::to_string(std::hash<std::string>{}(bytes)) + " " +
                                          std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
  }
  return files;
}

struct WallBoard : ::testing::Test {
  Board b;
  FakeMessageBoxes boxes;

  // USER.DB with both orders, as another workstation opens it.
  void open_elsewhere(store::Session& s) {
    s.set_deleted(true);
    ASSERT_TRUE(s.use(b.path(store::kUserFile), store::kUserAlias));
    ASSERT_TRUE(s.ord_list_add(b.path(store::kUserN1File)).ok());
    ASSERT_TRUE(s.ord_list_add(b.path(store::kUserN2File)).ok());
  }
  // People written by another workstation's session.
  void add(const std::vector<std::pair<std::string, std::string>>& people) {
    store::Session s;
    open_elsewhere(s);
    for (const auto& [name, status] : people) {
      ASSERT_TRUE(s.append_blank());
      ASSERT_TRUE(store::write_user_defaults(s).ok());
      ASSERT_TRUE(s.put_c("USERNAME", name).ok());
      ASSERT_TRUE(s.put_c("USERSTAT", status).ok());
      s.unlock();
    }
  }
  // Sets a person's status as another workstation does.
  void set_status(const std::string& name, const std::string& status) {
    store::Session s;
    open_elsewhere(s);
    ASSERT_TRUE(s.seek(store::person_key(name)));
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_c("USERSTAT", status).ok());
    s.unlock();
  }
  static std::vector<std::string> names(const shell::Wall& w) {
    std::vector<std::string> out;
    for (const shell::WallLine& l : w.page_lines()) out.push_back(l.name);
    return out;
  }
};

TEST_F(WallBoard, PagesTurnEveryTenSecondsAndWrapAround) {
  add({{"EVE", "I"}, {"ADAMS", "I"}, {"DAVIS", "U"}, {"BAKER", "O"}, {"CLARK", "O"}});
  shell::Wall wall(b.env);
  ASSERT_TRUE(wall.open(boxes).ok());
  wall.set_rows_per_page(2);
  EXPECT_EQ(wall.pages(), 3);
  EXPECT_EQ(names(wall), (std::vector<std::string>{"ADAMS", "BAKER"}));
  EXPECT_EQ(wall.counts(), (shell::WallCounts{2, 2, 1}));

  b.clock.advance_ms(shell::kWallPageMs - 1);
  EXPECT_FALSE(wall.tick());
  EXPECT_EQ(wall.page(), 1);
  b.clock.advance_ms(1);
  EXPECT_TRUE(wall.tick());
  EXPECT_EQ(names(wall), (std::vector<std::string>{"CLARK", "DAVIS"}));
  b.clock.advance_ms(shell::kWallPageMs);
  wall.tick();
  EXPECT_EQ(names(wall), (std::vector<std::string>{"EVE"}));
  b.clock.advance_ms(shell::kWallPageMs);
  wall.tick();
  EXPECT_EQ(wall.page(), 1);

  // A larger screen holds them all: one page, which no longer turns.
  wall.set_rows_per_page(13);
  EXPECT_EQ(wall.pages(), 1);
  b.clock.advance_ms(shell::kWallPageMs);
  EXPECT_FALSE(wall.tick());
  EXPECT_EQ(names(wall).size(), 5u);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WallBoard, AChangeElsewhereShowsAtTheNextLiveCheck) {
  add({{"ADAMS", "I"}, {"BAKER", "I"}, {"CLARK", "I"}});
  shell::Wall wall(b.env);
  ASSERT_TRUE(wall.open(boxes).ok());
  wall.set_rows_per_page(2);
  b.clock.advance_ms(shell::kWallPageMs);
  wall.tick();
  ASSERT_EQ(wall.page(), 2);

  set_status("ADAMS", "U");
  b.clock.advance_ms(shell::kWallLiveMs - 1);
  EXPECT_FALSE(wall.tick());
  EXPECT_EQ(wall.counts(), (shell::WallCounts{3, 0, 0}));
  b.clock.advance_ms(1);
  EXPECT_TRUE(wall.tick());
  EXPECT_EQ(wall.counts(), (shell::WallCounts{2, 0, 1}));
  const std::uint64_t reads = wall.rows().reads();
  b.clock.advance_ms(shell::kWallLiveMs);
  EXPECT_FALSE(wall.tick());  // nothing changed: the rows are not read again
  EXPECT_EQ(wall.rows().reads(), reads);

  // Fewer people than the page shown needs: the wall goes back to a page there is.
  {
    store::Session s;
    open_elsewhere(s);
    ASSERT_TRUE(s.seek(store::person_key("CLARK")));
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.delete_record().ok());
    s.unlock();
  }
  EXPECT_TRUE(wall.check_now());
  EXPECT_EQ(wall.pages(), 1);
  EXPECT_EQ(wall.page(), 1);
}

TEST_F(WallBoard, ShowsDueBackCommentAndOverdueWithTheInstallationsFormats) {
  add({{"BAKER", "O"}});
  {
    store::Session s;
    ASSERT_TRUE(s.use(b.path(store::kUserFile), store::kUserAlias));
    s.go_top();
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_d("DATEBACK", b.clock.today()).ok());
    ASSERT_TRUE(s.put_n("TIMEBACK", 8 * 12 + 1).ok());  // 08:00, before the clock's 09:00
    ASSERT_TRUE(s.put_c("COMMENTS", "Dentist").ok());
    s.unlock();
    ASSERT_TRUE(s.use(b.path(store::kSystFile), store::kSystAlias));
    s.go_top();
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_c("SYSTNAME", " Head Office ").ok());
    ASSERT_TRUE(s.put_c("SYSTTIME", "24").ok());
    ASSERT_TRUE(s.put_l("SYSTAUTO", false).ok());
    s.unlock();
  }
  shell::Wall wall(b.env);
  ASSERT_TRUE(wall.open(boxes).ok());
  ASSERT_EQ(wall.page_lines().size(), 1u);
  const shell::WallLine line = wall.page_lines()[0];
  EXPECT_EQ(line.picture, "RED");
  EXPECT_EQ(line.due_back, "08:00     12/12 Sat");
  EXPECT_EQ(line.comment, "Dentist");
  EXPECT_TRUE(line.overdue);
  EXPECT_EQ(wall.title(), "Head Office");
  b.clock.set(b.clock.today(), 14, 7);
  EXPECT_EQ(wall.time_text(), "12/12/26  14:07");
}

// The wall reads through an index that an interrupted change left out of step
// with its table, which the board's start would put right: it leaves every
// file as it found it, open, live and closed.
TEST_F(WallBoard, WritesNothingNotEvenARepair) {
  add({{"ADAMS", "I"}, {"BAKER", "O"}});
  {
    store::Session s;  // a record written without its index entries
    ASSERT_TRUE(s.use(b.path(store::kUserFile), store::kUserAlias));
    ASSERT_TRUE(s.append_blank());
    ASSERT_TRUE(store::write_user_defaults(s).ok());
    ASSERT_TRUE(s.put_c("USERNAME", "CLARK").ok());
    s.unlock();
  }
  b.db.close_all();
  const auto before = snapshot(b.dir.str());
  {
    shell::Wall wall(b.env);
    ASSERT_TRUE(wall.open(boxes).ok());
    wall.set_rows_per_page(1);
    for (int i = 0; i < 12; ++i) {
      b.clock.advance_ms(1000);
      wall.tick();
    }
    EXPECT_EQ(wall.counts(), (shell::WallCounts{1, 1, 0}));
  }
  EXPECT_EQ(snapshot(b.dir.str()), before);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WallBoard, WithoutTheTablesItSaysSoAndOpensNothing) {
  fs::remove(b.path(store::kUserN1File));
  shell::Wall wall(b.env);
  const Status s = wall.open(boxes);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message.find("USER.N1"), std::string::npos) << s.error().message;
  b.db.select(1);
  EXPECT_FALSE(b.db.used());
  EXPECT_FALSE(fs::exists(b.path(store::kUserN1File)));

  fs::remove(b.path(store::kSystFile));
  EXPECT_FALSE(wall.open(boxes));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "File Access Error: SYST.DB");
}

}  // namespace
}  // namespace tavlex::test
