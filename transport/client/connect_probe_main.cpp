// Test tool: one connect_socket attempt to a session address, trusting one extra CA.
// Prints "connected" or the failure text; exits 0 only when the WebSocket opened.
#include <fstream>
#include <iostream>
#include <sstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/base/tls/tls_config.hpp"
#include "transport/client/connection.hpp"

int main(int argc, char** argv) {
    using namespace tarvik::transport;
    if (argc != 3) {
        std::cerr << "usage: transport_connect_probe URL CA_PEM_FILE\n";
        return 2;
    }
    std::ifstream ca_file(argv[2]);
    std::stringstream ca_pem;
    ca_pem << ca_file.rdbuf();
    auto tls = tarvik::platform::build_tls_client_config_with_extra_anchor(ca_pem.str());
    if (!tls) {
        std::cout << tls.error() << "\n";
        return 1;
    }
    TransportConfig config;
    config.url = argv[1];
    boost::asio::io_context context;
    bool connected = false;
    boost::asio::co_spawn(context,
                          connect_socket(context.get_executor(), config, *tls,
                                         std::chrono::steady_clock::now() + std::chrono::seconds(10)),
                          [&](std::exception_ptr, auto outcome) {
                              connected = outcome.has_value();
                              std::cout << (connected ? "connected" : outcome.error().text) << "\n";
                          });
    context.run();
    return connected ? 0 : 1;
}
