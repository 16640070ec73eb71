// The process-wide session services over a faked network, installed for one test and removed
// at its end, so no test leaves another its client, token manager or session store.
#pragma once

#include "helpers/fake_transport.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

#include <memory>

namespace cvv::test {

inline void install_fake_session(const std::shared_ptr<FakeTransport>& net,
                                 const std::shared_ptr<token_manager::SessionStore>& store, shell::AppHandle app) {
  env::init_env_with(env::EnvConfig{"http://srv", std::nullopt});
  api::set_default_transport(net);
  token_manager::set_session_store(store);
  api::set_api_client(std::make_shared<api::ApiClient>("http://srv", net));
  auto tm = std::make_shared<token_manager::TokenManager>(token_manager::Deps{net, [] { return true; }});
  token_manager::set_token_manager(tm);
  tm->init(app);
}

inline void remove_fake_session() {
  api::set_default_transport(nullptr);
  token_manager::set_session_store(nullptr);
  token_manager::set_token_manager(nullptr);
  api::set_api_client(nullptr);
}

}  // namespace cvv::test
