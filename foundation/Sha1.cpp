/*
 * Computes SHA-1 through OpenSSL's digest interface and formats the result as hex. A context runs
 * init, any number of updates, then final; the constructor already does the first init. One flag
 * carries success along this path, so after a failure the later steps do nothing.
 */
#include "foundation/Sha1.h"

#include <openssl/evp.h>

struct TSha1Context::Impl {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
    bool ok = false;
};

TSha1Context::TSha1Context() : m_impl(std::make_unique<Impl>())
{
    init();
}

// Defaulted here because the unique_ptr needs the complete Impl to delete it.
TSha1Context::~TSha1Context() = default;

void TSha1Context::init()
{
    // A context that could not be allocated also ends up as not ok.
    m_impl->ok = m_impl->ctx && EVP_DigestInit_ex(m_impl->ctx.get(), EVP_sha1(), nullptr) == 1;
}

void TSha1Context::update(const void* bytes, std::size_t length)
{
    if (m_impl->ok && length > 0 && bytes)
        m_impl->ok = EVP_DigestUpdate(m_impl->ctx.get(), bytes, length) == 1;
}

TSha1Digest TSha1Context::final()
{
    // A failing library leaves an all-zero digest, which matches no stored value.
    TSha1Digest digest{};
    unsigned int size = 0;
    if (m_impl->ok)
        EVP_DigestFinal_ex(m_impl->ctx.get(), digest.data(), &size);
    // Updates after this are ignored until init is called again.
    m_impl->ok = false;
    return digest;
}

TSha1Digest sha1OfBuffer(const void* bytes, std::size_t length)
{
    TSha1Context ctx;
    ctx.update(bytes, length);
    return ctx.final();
}

TSha1Digest sha1OfStr(std::string_view bytes)
{
    return sha1OfBuffer(bytes.data(), bytes.size());
}

std::string sha1DigestToHex(const TSha1Digest& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(40, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15u];
    }
    return text;
}
