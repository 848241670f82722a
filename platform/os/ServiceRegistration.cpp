/*
 * Announces a service through dns_sd. registerDnsService starts the registration and wraps its
 * reference in DnsSdRegistration, whose destructor deallocates the reference and so ends the
 * announcement. The caller polls socketDescriptor and calls processResult when the socket is
 * readable.
 */
#include "platform/os/ServiceRegistration.h"

#include <arpa/inet.h>
#include <dns_sd.h>

namespace TESK {

ServiceRegistration::~ServiceRegistration() = default;

namespace {

// Replies of the responder (name conflicts, renames) change nothing for us.
void DNSSD_API ignoreRegisterReply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType, const char*,
                                   const char*, const char*, void*) {}

class DnsSdRegistration : public ServiceRegistration {
public:
    explicit DnsSdRegistration(DNSServiceRef reference) : reference(reference) {}
    ~DnsSdRegistration() override { DNSServiceRefDeallocate(reference); }

    int socketDescriptor() const override {
        const int descriptor = DNSServiceRefSockFD(reference);
        // Any negative descriptor from the library is reported as -1.
        return descriptor >= 0 ? descriptor : -1;
    }

    void processResult() override { DNSServiceProcessResult(reference); }

private:
    DNSServiceRef reference;
};

} // namespace

std::unique_ptr<ServiceRegistration> registerDnsService(const std::string& name, const std::string& type,
                                                        uint16_t port, int32_t* errorCode) {
    DNSServiceRef reference = nullptr;
    const DNSServiceErrorType error =
        DNSServiceRegister(&reference, 0, kDNSServiceInterfaceIndexAny, name.c_str(), type.c_str(), nullptr,
                           nullptr, htons(port), 0, nullptr, ignoreRegisterReply, nullptr);
    // The error is stored even on success, where it is kDNSServiceErr_NoError.
    if (errorCode != nullptr) *errorCode = error;
    if (error != kDNSServiceErr_NoError || reference == nullptr) return nullptr;
    return std::make_unique<DnsSdRegistration>(reference);
}

} // namespace TESK
