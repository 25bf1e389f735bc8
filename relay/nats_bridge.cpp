#include "relay/nats_bridge.h"

#include <nats/nats.h>

#include <asio.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tov::relay {

namespace {

// The final c belongs to the same subject token as the hex, so an empty channel name still gives a
// token that is not empty.
constexpr std::string_view subjectPrefix = "tovrelay.c";
constexpr char hexDigits[] = "0123456789abcdef";

// Accepts lower case only, the one spelling subjectFor writes; -1 marks anything else.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

// Two digits per byte, high half first: "A b" becomes "tovrelay.c412062". Reading the bytes as
// unsigned keeps the shifted index within 0 to 15 for values above 0x7f as well.
std::string subjectFor(const std::string& channel) {
    std::string subject(subjectPrefix);
    for (const unsigned char c : channel) {
        subject.push_back(hexDigits[c >> 4]);
        subject.push_back(hexDigits[c & 15]);
    }
    return subject;
}

// Undoes subjectFor. A foreign prefix, an odd number of digits or a character that is not a hex
// digit gives nullopt, so "tovrelay.c4" is refused.
std::optional<std::string> channelFor(const std::string& subject) {
    if (subject.rfind(subjectPrefix, 0) != 0 || (subject.size() - subjectPrefix.size()) % 2 != 0) {
        return std::nullopt;
    }
    std::string channel;
    for (std::size_t i = subjectPrefix.size(); i < subject.size(); i += 2) {
        const int hi = hexValue(subject[i]);
        const int lo = hexValue(subject[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        channel.push_back(static_cast<char>(hi * 16 + lo));
    }
    return channel;
}

struct NatsBridge::Impl {
    struct Channel {
        int interest = 0; // loops of this node with subscribers
        natsSubscription* subscription = nullptr;
        std::unique_ptr<asio::steady_timer> linger;
    };

    Impl(std::chrono::milliseconds linger, Deliver deliver, log::Logger log)
        : linger(linger), deliver(std::move(deliver)), log(std::move(log)) {}

    void subscribe(const std::string& channel, Channel& entry);
    void drop(const std::string& channel);

    static void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
        auto* self = static_cast<Impl*>(closure);
        const std::string subject = natsMsg_GetSubject(msg);
        if (const auto channel = channelFor(subject)) {
            self->deliver(*channel,
                          std::string(natsMsg_GetData(msg),
                                      static_cast<std::size_t>(natsMsg_GetDataLength(msg))));
        }
        natsMsg_Destroy(msg);
    }
    static void onDisconnected(natsConnection*, void* closure) {
        auto* self = static_cast<Impl*>(closure);
        if (!self->closing) {
            self->log.warning("NATS connection lost; reconnecting");
        }
    }
    // The library's last callback for a connection; until it has run, `this` must live.
    static void onClosed(natsConnection*, void* closure) {
        auto* self = static_cast<Impl*>(closure);
        std::lock_guard lock(self->closedMutex);
        self->closed = true;
        self->closedSignal.notify_all();
    }
    static void onReconnected(natsConnection*, void* closure) {
        auto* self = static_cast<Impl*>(closure);
        // The client library sends every live subscription again as part of the reconnect.
        self->log.info("NATS reconnected; " + std::to_string(self->live.load()) +
                       " channel subject(s) subscribed again");
    }

    std::chrono::milliseconds linger;
    Deliver deliver;
    log::Logger log;
    natsOptions* options = nullptr;
    natsConnection* connection = nullptr;
    // Subscribing waits for NATS to confirm, so it runs on this loop, not on the node's.
    asio::io_context loop{1};
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning{loop.get_executor()};
    std::thread thread;
    std::unordered_map<std::string, Channel> channels; // touched only on `loop`
    std::atomic<std::size_t> live{0};
    std::atomic<bool> closing{false};
    std::mutex closedMutex;
    std::condition_variable closedSignal;
    bool closed = false;
};

void NatsBridge::Impl::subscribe(const std::string& channel, Channel& entry) {
    const auto subject = subjectFor(channel);
    natsStatus s = natsConnection_Subscribe(&entry.subscription, connection, subject.c_str(),
                                            &Impl::onMessage, this);
    if (s != NATS_OK) {
        entry.subscription = nullptr;
        log.error("NATS subscribe failed: " + std::string(natsStatus_GetText(s)));
        return;
    }
    // Counted as live only once the NATS server has it.
    s = natsConnection_FlushTimeout(connection, 2000);
    if (s != NATS_OK) {
        log.warning("NATS flush after subscribe failed: " + std::string(natsStatus_GetText(s)) +
                    "; the subscription is kept and sent again on reconnect");
    }
    live++;
}

// Runs when a linger ends. A join in the meantime does not cancel the timer, so the interest count
// decides here: leave, join, then expiry finds 1 and keeps the subscription.
void NatsBridge::Impl::drop(const std::string& channel) {
    const auto it = channels.find(channel);
    if (it == channels.end() || it->second.interest > 0) {
        return;
    }
    if (it->second.subscription != nullptr) {
        natsSubscription_Unsubscribe(it->second.subscription);
        natsSubscription_Destroy(it->second.subscription);
        live--;
    }
    // Destroys the linger timer as well. `channel` is the timer handler's own copy, not the key
    // being erased.
    channels.erase(it);
}

NatsBridge::NatsBridge(const std::string& url, std::chrono::milliseconds linger, Deliver deliver,
                       log::Logger log)
    : impl_(std::make_unique<Impl>(linger, std::move(deliver), std::move(log))) {
    auto fail = [this](const std::string& what, natsStatus s) {
        if (impl_->options != nullptr) {
            natsOptions_Destroy(impl_->options);
        }
        throw std::runtime_error("NATS: " + what + ": " + natsStatus_GetText(s));
    };
    natsStatus s = natsOptions_Create(&impl_->options);
    if (s != NATS_OK) {
        fail("options", s);
    }
    // A comma-separated list names several servers of one cluster to try in turn.
    const auto servers = natsServers(url);
    std::vector<const char*> names;
    for (const auto& server : servers) {
        names.push_back(server.c_str());
    }
    natsOptions_SetServers(impl_->options, names.data(), static_cast<int>(names.size()));
    // The node delivers its own frames locally; NATS must not bring them back.
    natsOptions_SetNoEcho(impl_->options, true);
    natsOptions_SetMaxReconnect(impl_->options, -1);
    natsOptions_SetReconnectWait(impl_->options, 250);
    // One delivery pool instead of one thread per subscription: a node may carry many channels.
    natsOptions_UseGlobalMessageDelivery(impl_->options, true);
    natsOptions_SetDisconnectedCB(impl_->options, &Impl::onDisconnected, impl_.get());
    natsOptions_SetReconnectedCB(impl_->options, &Impl::onReconnected, impl_.get());
    natsOptions_SetClosedCB(impl_->options, &Impl::onClosed, impl_.get());
    s = natsConnection_Connect(&impl_->connection, impl_->options);
    if (s != NATS_OK) {
        fail("cannot connect to " + url, s);
    }
    impl_->thread = std::thread([impl = impl_.get()] { impl->loop.run(); });
}

NatsBridge::~NatsBridge() {
    impl_->keepRunning.reset();
    asio::post(impl_->loop, [impl = impl_.get()] {
        for (auto& [name, entry] : impl->channels) {
            if (entry.linger) {
                entry.linger->cancel();
            }
        }
    });
    impl_->thread.join();
    for (auto& [name, entry] : impl_->channels) {
        if (entry.subscription != nullptr) {
            natsSubscription_Destroy(entry.subscription);
        }
    }
    impl_->closing = true;
    natsConnection_Close(impl_->connection);
    {
        // The library calls back from its own thread after Close returns.
        std::unique_lock lock(impl_->closedMutex);
        impl_->closedSignal.wait_for(lock, std::chrono::seconds(5), [&] { return impl_->closed; });
    }
    natsConnection_Destroy(impl_->connection);
    natsOptions_Destroy(impl_->options);
}

void NatsBridge::join(const std::string& channel) {
    asio::post(impl_->loop, [impl = impl_.get(), channel] {
        auto& entry = impl->channels[channel];
        if (++entry.interest == 1 && entry.subscription == nullptr) {
            impl->subscribe(channel, entry);
        }
    });
}

void NatsBridge::leave(const std::string& channel) {
    asio::post(impl_->loop, [impl = impl_.get(), channel] {
        const auto it = impl->channels.find(channel);
        if (it == impl->channels.end() || --it->second.interest > 0) {
            return;
        }
        // Kept a little while: a player who leaves and joins again at once causes no churn.
        auto& timer = it->second.linger;
        if (!timer) {
            timer = std::make_unique<asio::steady_timer>(impl->loop);
        }
        timer->expires_after(impl->linger);
        timer->async_wait([impl, channel](const std::error_code& ec) {
            if (!ec) {
                impl->drop(channel);
            }
        });
    });
}

void NatsBridge::publish(const std::string& channel, std::string_view frame) {
    // One connection for every frame keeps each sender's frames in order.
    const auto subject = subjectFor(channel);
    natsConnection_Publish(impl_->connection, subject.c_str(), frame.data(),
                           static_cast<int>(frame.size()));
}

std::size_t NatsBridge::liveChannels() const {
    return impl_->live.load();
}

bool NatsBridge::connected() const {
    return natsConnection_Status(impl_->connection) == NATS_CONN_STATUS_CONNECTED;
}

} // namespace tov::relay
