#include "tests/platform/http/road_fixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace kalvex::http::testing {

void RoadTest::AddSlow(RemoteModule& module, const char* name, bool holdsModuleLock) {
  module.AddFunction({name, {}, [this](CallContext& call) {
                        std::lock_guard lock(call.module.Lock());
                        const int now = ++inside;
                        int seen = maxInside.load();
                        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
                        }
                        // Waits for a partner call: with two modules both are
                        // inside together, with one the lock keeps it out.
                        for (int i = 0; i < 40 && inside.load() < 2; ++i)
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        --inside;
                      },
                      holdsModuleLock});
}

void RoadTest::SetUp() {
  test_.AddFunction({"echo",
                     {Required("PNr", ParamType::String), Optional("Count", ParamType::Integer, 7),
                      Optional("Badge", ParamType::LargeInt, "0"),
                      Optional("When", ParamType::DateTime, "2024-02-29T13:05:09")},
                     [this](CallContext& call) {
                       ++handlerRuns;
                       call.result.Set("PNr", call.params.AsString("PNr"));
                       call.result.Set("Count", call.params.AsInt("Count"));
                       call.result.Set("Badge", std::to_string(call.params.AsInt64("Badge")));
                       call.result.SetDateTime("When", call.params.AsDateTime("When"));
                     }});
  test_.AddFunction({"throw", {}, [](CallContext&) { throw std::runtime_error("kaputt"); }});
  test_.AddFunction({"throwLogged", {}, [](CallContext& call) {
                       call.FailureLogged();
                       throw std::runtime_error("logged by the handler");
                     }});
  AddSlow(test_, "slow", false);
  AddSlow(other_, "slow", false);
  AddSlow(test_, "queued", true);
  AddSlow(other_, "queued", true);
  short_.AddFunction({"ping", {}, [](CallContext&) {}});
  AddFunctions(test_);

  ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = kTestKey;
  options.sweepInterval = std::chrono::milliseconds(100);
  AdjustOptions(options);
  server = std::make_unique<RemoteServer>(options);
  server->AddModule(test_);
  server->AddModule(other_);
  server->AddModule(short_);
  server->SetConnectionHook(probe.Hook());
  ASSERT_TRUE(server->Bind());
  listener_ = std::thread([this] { server->ListenAfterBind(); });
}

void RoadTest::TearDown() {
  server->Stop();
  if (listener_.joinable()) listener_.join();
  server.reset();
}

std::function<void(ConnectionEvent)> ConnectionProbe::Hook() {
  return [this](ConnectionEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++(event == ConnectionEvent::PeerLeft ? peersLeft_ : gone_);
    changed_.notify_all();
  };
}

bool ConnectionProbe::WaitFor(const int& count, int n) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
}

httplib::Client RoadTest::NewClient() const {
  httplib::Client client("127.0.0.1", server->BoundPort());
  client.set_read_timeout(10, 0);
  return client;
}

namespace {

// Writes one PEM file through write; throws when the file cannot be
// opened or written.
void WritePem(const std::string& path, const std::function<int(FILE*)>& write) {
  const std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) throw std::runtime_error("cannot open " + path);
  if (write(f.get()) != 1) throw std::runtime_error("cannot write " + path);
}

void MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_RSA_gen(2048), &EVP_PKEY_free);
  const std::unique_ptr<X509, void (*)(X509*)> cert(X509_new(), &X509_free);
  if (!key || !cert) throw std::runtime_error("no key or certificate");
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  X509_sign(cert.get(), key.get(), EVP_sha256());

  WritePem(keyPath, [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  WritePem(certPath, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
}

}  // namespace

TlsFiles::TlsFiles()
    : folder_(std::filesystem::temp_directory_path() / ("kalvex_tls_" + std::to_string(::getpid()))),
      cert_((folder_ / "cert.pem").string()),
      key_((folder_ / "key.pem").string()) {
  std::filesystem::create_directories(folder_);
  try {
    MakeCertificate(cert_, key_);
  } catch (...) {
    std::filesystem::remove_all(folder_);
    throw;
  }
}

TlsFiles::~TlsFiles() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace kalvex::http::testing
