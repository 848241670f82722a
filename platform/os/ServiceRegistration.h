#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace TESK {

// One service announced through the system's DNS service discovery responder (the dns_sd interface). The
// registration lasts as long as the object. Used on the network presence thread only.
class ServiceRegistration {
public:
    virtual ~ServiceRegistration();
    // The socket on which the responder's answers arrive; -1 when there is none.
    virtual int socketDescriptor() const = 0;
    // Reads and handles one waiting answer of the responder; call only when the socket is readable.
    virtual void processResult() = 0;
};

// Announces a service of the given name and type ("_name._udp") on every interface, in the default domain
// and for the default host, at the port (host byte order), without a TXT record. Null when the responder
// refuses or cannot be reached; errorCode (optional) then holds the responder's error number.
std::unique_ptr<ServiceRegistration> registerDnsService(const std::string& name, const std::string& type,
                                                        uint16_t port, int32_t* errorCode);

} // namespace TESK
