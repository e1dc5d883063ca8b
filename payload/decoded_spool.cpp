/*
 * Puts the decoded_store interface over a temporary file that the spool owns, so decoded_payload
 * need not know where its pieces lie.
 */
#include "payload/decoded_spool.h"

#include "guarded_files/temporary_file.h"
#include "undo/backup.h"

namespace {

class spool final : public decoded_store {
public:
    // The file is made here, so a failure leaves open_decoded_spool as an exception.
    explicit spool(std::uint64_t reserve) : file_(kiv::own_work_parent_name, reserve) {}
    void write(char const* data, std::size_t size) override { file_.write(data, size); }
    void read_at(std::uint64_t offset, char* data, std::size_t size) const override {
        file_.read_at(offset, data, size);
    }
    std::wstring place() const override { return file_.path(); }

private:
    kiv::temporary_file file_;
};

}  // namespace

std::unique_ptr<decoded_store> open_decoded_spool(std::uint64_t reserve) { return std::make_unique<spool>(reserve); }
