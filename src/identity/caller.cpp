/*
 * Builds a Caller for a command-line verb. It points the settings at the data directory, connects
 * a network shell, checks and loads the settings (SYS_CHEK, then SYS_INIT), then finds the
 * caller's name. It stops with the error of the first step that fails.
 */
#include "identity/caller.h"

#include "identity/profile.h"
#include "identity/user.h"
#include "netware/ready.h"
#include "netware/transports.h"
#include "store/settings.h"
#include "util/text.h"

namespace tavlex::identity {

namespace {

// The settings check reports through a stop box; here the message travels in
// the returned error instead.
class QuietBoxes final : public util::MessageBoxes {
 public:
  // Each box does nothing, and every yes/no question is answered no.
  void stop(const std::string&, const std::string&) override {}
  bool yes_no(const std::string&, const std::string&) override { return false; }
  void info(const std::string&, const std::string&) override {}
};

}  // namespace

Result<std::unique_ptr<Caller>> Caller::identify(const std::string& datadir) {
  auto c = std::make_unique<Caller>();
  c->st.MDATAPATH = datadir;
  c->db.set_deleted(true);
  c->transport = netware::default_transport();
  c->shell = std::make_unique<netware::Shell>(*c->transport);
  netware::N_READY(*c->shell);

  QuietBoxes boxes;
  if (Status s = store::SYS_CHEK(c->env, boxes); !s) return s.error();
  store::SYS_INIT(c->st);

  auto name = identify_caller(c->st, *c->shell, kestrin_ini_path());
  if (!name) return name.error();
  c->name = *name;
  // MUSERNAME holds the name padded to kNameWidth, while name keeps the trimmed text.
  c->st.user.MUSERNAME = util::padr(c->name, kNameWidth);
  return c;
}

}  // namespace tavlex::identity
