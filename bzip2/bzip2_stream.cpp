#include "bzip2/bzip2_stream.h"

#include "bzip2/bzip2_block_decoder.h"
#include "bzip2/bzip2_blocks.h"
#include "bzip2/bzip2_held_bytes.h"
#include "bzip2/bzip2_input_window.h"
#include "bzip2/bzip2_limits.h"
#include "bzip2/compress_error.h"
#include "bzip2/worker_pool.h"

#include <bzlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace {

std::string bzip2_message(int code) {
    char const* name = "unknown";
    switch (code) {
    case BZ_DATA_ERROR: name = "data error"; break;
    case BZ_DATA_ERROR_MAGIC: name = "not bzip2 data"; break;
    case BZ_UNEXPECTED_EOF: name = "truncated data"; break;
    case BZ_PARAM_ERROR: name = "parameter error"; break;
    case BZ_CONFIG_ERROR: name = "library misconfigured"; break;
    case BZ_SEQUENCE_ERROR: name = "sequence error"; break;
    }
    return std::string("libbzip2: ") + name;
}

// Cuts that the reader tries at the signatures after a block's start,
// beyond the one decoded ahead, before libbzip2 finds the block's end: each
// decodes the block as far as the cut, and a block's data can hold any
// number of signatures.
constexpr unsigned cuts_before_search = 4;

// A block decoding ahead on a worker: bits [begin, end) of the input.
struct block_ahead {
    std::uint64_t begin;
    std::uint64_t end;
    std::size_t input_bytes;
    std::future<bzip2_block_result> result;
};

// The output a block may keep: the caller's limit, within an even share of
// half the bytes that the reader may hold for the blocks in flight.
std::size_t output_limit_for(bzip2_decode_options const& options, unsigned threads) {
    std::size_t const in_flight = std::max<std::size_t>(2 * std::size_t{threads}, 1);
    return std::min(options.block_output_limit, bzip2_max_held_bytes / 2 / in_flight);
}

class parallel_reader {
public:
    parallel_reader(std::istream& source, byte_sink& sink, bzip2_decode_options const& options)
        : input_(source),
          sink_(sink),
          options_(options),
          threads_(decoding_thread_count(options.threads)),
          output_limit_(output_limit_for(options, threads_)),
          pool_(threads_, options.background) {}
    ~parallel_reader() {
        if (options_.peak_held_bytes) *options_.peak_held_bytes = std::max(*options_.peak_held_bytes, held_.peak());
    }
    parallel_reader(parallel_reader const&) = delete;
    parallel_reader& operator=(parallel_reader const&) = delete;

    std::uint64_t run();

private:
    void throw_if_cancelled() const {
        if (options_.cancelled && options_.cancelled->load()) throw bzip2_cancelled();
    }
    void count_decoding() const {
        if (options_.block_decodes) ++*options_.block_decodes;
    }
    bool read_header();
    void read_block();
    void read_end();
    bzip2_block_result decode_here(std::uint64_t begin, std::uint64_t end) const;
    std::optional<std::uint64_t> find_block_end(std::uint64_t begin, std::uint64_t tried);
    void look_ahead();
    void drop_front();
    std::optional<bzip2_mark> next_mark(std::uint64_t after, std::uint64_t limit);
    std::size_t reserved(std::size_t input) const;
    std::size_t ahead_budget() const;
    std::size_t held_output(bzip2_block_result const& result) const;
    void note_held(std::size_t output);

    bzip2_input_window input_;
    byte_sink& sink_;
    bzip2_decode_options const& options_;
    unsigned const threads_;
    std::size_t const output_limit_;
    bzip2_held_bytes held_;
    std::deque<block_ahead> ahead_;  // in input order
    std::uint64_t position_ = 0;      // the bit where the next header, block or end begins
    std::uint64_t ahead_from_ = 0;    // blocks beginning after this bit are not yet handed out
    int level_ = 9;
    std::uint32_t stream_crc_ = 0;
    // Declared last: destroyed first, so no worker outlives what it uses.
    worker_pool pool_;
};

std::uint64_t parallel_reader::run() {
    while (read_header()) {
        for (;;) {
            throw_if_cancelled();
            if (!input_.reach(position_ + 48)) throw bzip2_error(BZ_UNEXPECTED_EOF);
            std::uint64_t const signature = input_.bits(position_, 48);
            if (signature == bzip2_end_signature) break;
            if (signature != bzip2_block_signature) throw bzip2_error(BZ_DATA_ERROR);
            read_block();
        }
        read_end();
    }
    return input_.bytes_read();
}

// The stream header at a byte boundary; false when the input has ended there.
bool parallel_reader::read_header() {
    std::uint64_t const first = position_ / 8;
    input_.reach(position_ + 32);
    std::uint64_t const have = input_.bytes_read() - first;
    if (have == 0) return false;
    static constexpr char magic[] = "BZh";
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(have, 4); ++i) {
        std::uint8_t const c = input_.byte(first + i);
        bool const fits = i < 3 ? c == std::uint8_t(magic[i]) : c >= '1' && c <= '9';
        if (!fits) throw bzip2_error(BZ_DATA_ERROR_MAGIC);
    }
    if (have < 4) throw bzip2_error(BZ_UNEXPECTED_EOF);
    level_ = input_.byte(first + 3) - '0';
    stream_crc_ = 0;
    position_ += 32;
    ahead_from_ = position_;
    return true;
}

void parallel_reader::read_end() {
    if (!input_.reach(position_ + 80)) throw bzip2_error(BZ_UNEXPECTED_EOF);
    if (input_.bits(position_ + 48, 32) != stream_crc_) throw bzip2_error(BZ_DATA_ERROR);
    position_ = (position_ + 80 + 7) / 8 * 8;
    while (!ahead_.empty()) drop_front();
    input_.forget_before(position_);
}

bzip2_block_result parallel_reader::decode_here(std::uint64_t begin, std::uint64_t end) const {
    count_decoding();
    return decode_bzip2_block(input_.wrap(begin, end, level_, true), output_limit_, options_.cancelled);
}

// The end of the block at `begin` as libbzip2 finds it, reading one stream
// that runs on past the block. The stream is cut twice as long each time
// until it holds the block's end, beginning with twice `tried`, the last
// cut that failed: the block is read about twice in all. Nothing when the
// block is damaged or longer than any block.
std::optional<std::uint64_t> parallel_reader::find_block_end(std::uint64_t begin, std::uint64_t tried) {
    std::uint64_t const most = bzip2_max_block_bits(level_) + 48;  // the longest block and the signature after it
    for (std::uint64_t length = 2 * (tried - begin) + 8 * bzip2_block_bytes;; length *= 2) {
        throw_if_cancelled();
        input_.reach(begin + std::min(length, most));
        // In whole bytes of the wrap: a padded last byte would be read as data.
        std::uint64_t const whole = std::min(most, input_.end_bit() - begin) / 8 * 8;
        std::uint64_t const span = std::min(length, whole) / 8 * 8;
        count_decoding();
        bzip2_block_extent const extent = measure_bzip2_block(input_.wrap(begin, begin + span, level_, false));
        if (extent.status == BZ_UNEXPECTED_EOF && span < whole) continue;
        if (extent.status != BZ_OK) return std::nullopt;
        // The block's data ends in the last byte read (the wrap's stream
        // header took 32 bits), where the signature after it begins. No
        // signature begins within 44 bits of another.
        std::uint64_t const last = begin + 8 * extent.bytes_read - 32;
        std::optional<bzip2_mark> const mark = input_.mark_after(last - 45);
        if (mark && mark->bit <= last) return mark->bit;
        return std::nullopt;
    }
}

// The first signature after `after`, reading on while none is found below
// `limit`.
std::optional<bzip2_mark> parallel_reader::next_mark(std::uint64_t after, std::uint64_t limit) {
    for (;;) {
        std::optional<bzip2_mark> const mark = input_.mark_after(after);
        if (mark && mark->bit <= limit) return mark;
        if (mark || input_.end_bit() > limit + 48 || !input_.read_more()) return std::nullopt;
    }
}

// What the reader holds with `input` bytes of input, and has set aside for
// the blocks in flight: each one's copy of its input and the most output it
// may keep.
std::size_t parallel_reader::reserved(std::size_t input) const {
    for (block_ahead const& block : ahead_) input += block.input_bytes + output_limit_;
    return input;
}

// What the blocks in flight and the input read for them may take: the cap,
// less room for the block at the reader's position read on its own (its
// input up to the longest block, twice, and its output).
std::size_t parallel_reader::ahead_budget() const {
    std::size_t const block_bytes = static_cast<std::size_t>(bzip2_max_block_bits(level_) / 8);
    return bzip2_max_held_bytes - output_limit_ - 2 * block_bytes - 8 * bzip2_input_window::read_bytes;
}

// Hands the blocks that follow the reader's position to the workers, as far
// as their signatures are known, up to two blocks per thread and within the
// bytes the reader may hold. Without workers the reader decodes each block
// itself when its turn comes.
void parallel_reader::look_ahead() {
    std::uint64_t const max_bits = bzip2_max_block_bits(level_);
    std::size_t const most = 2 * std::size_t{threads_};
    // Reads on while the input held stays within a few blocks.
    auto const read_on = [&] {
        return input_.end_bit() - position_ <= (most + 1) * max_bits &&
               reserved(input_.held_after_read()) <= ahead_budget() && input_.read_more();
    };
    while (ahead_.size() < most) {
        std::optional<bzip2_mark> begin = input_.mark_after(ahead_from_);
        if (ahead_from_ == position_ && ahead_.empty()) begin = bzip2_mark{position_, false};
        if (!begin) {
            if (!read_on()) return;
            continue;
        }
        if (begin->end) {  // the stream ends there: nothing more to hand out
            ahead_from_ = begin->bit;
            return;
        }
        std::optional<bzip2_mark> const end = input_.mark_after(begin->bit);
        if (!end) {
            if (!read_on()) return;
            continue;
        }
        if (end->bit - begin->bit > max_bits) {  // no block is that long
            ahead_from_ = begin->bit;
            continue;
        }
        std::size_t const input_bytes = static_cast<std::size_t>((end->bit + 7) / 8 - begin->bit / 8);
        if (!ahead_.empty() && reserved(input_.held()) + input_bytes + output_limit_ > ahead_budget()) return;
        ahead_from_ = begin->bit;
        std::uint64_t const offset = begin->bit % 8;
        std::uint64_t const length = end->bit - begin->bit;
        auto task = std::make_shared<std::packaged_task<bzip2_block_result()>>(
            [bytes = input_.copy(begin->bit, end->bit), offset, length, level = level_, limit = output_limit_,
             cancelled = options_.cancelled]() mutable {
                std::vector<unsigned char> const wrapped =
                    wrap_bzip2_block(bytes.data(), offset, offset + length, level, true);
                std::vector<unsigned char>().swap(bytes);  // the wrap holds the same bytes
                return decode_bzip2_block(wrapped, limit, cancelled);
            });
        ahead_.push_back({begin->bit, end->bit, input_bytes, task->get_future()});
        held_.handed_out();
        count_decoding();
        pool_.submit([task] { (*task)(); });
    }
}

// Drops the oldest block in flight unread: it began at a signature that
// lay inside a block, and its decoding failed and kept nothing, or it lies
// beyond the stream's end.
void parallel_reader::drop_front() {
    ahead_.pop_front();
    held_.taken(0);
}

// The most output a decoded block held: what it kept, or as much as it may
// keep when it dropped more (a block that failed dropped what it had).
std::size_t parallel_reader::held_output(bzip2_block_result const& result) const {
    if (result.kept) return result.output.size();
    return result.status == BZ_STREAM_END ? output_limit_ : 0;
}

void parallel_reader::note_held(std::size_t output) {
    std::size_t held = input_.held() + output;
    for (block_ahead const& block : ahead_) held += block.input_bytes;
    held_.count(held);
}

// The block at the reader's position. Its end is the next signature for
// which the bits between decode and match the block's CRC: a signature
// that lies inside compressed data cuts a block that does not decode, and
// the block is tried again up to the signature after; after a few such
// cuts, libbzip2 finds the block's end (find_block_end).
void parallel_reader::read_block() {
    std::uint64_t const begin = position_;
    while (!ahead_.empty() && ahead_.front().begin < begin) drop_front();
    look_ahead();
    std::uint64_t const max_bits = bzip2_max_block_bits(level_);
    std::optional<bzip2_block_result> result;
    std::uint64_t end = begin;
    if (!ahead_.empty() && ahead_.front().begin == begin) {
        end = ahead_.front().end;
        result = ahead_.front().result.get();
        ahead_.pop_front();
        held_.taken(held_output(*result));
    }
    for (unsigned cuts = 0; !result || result->status != BZ_STREAM_END; ++cuts) {
        throw_if_cancelled();
        std::optional<std::uint64_t> next;
        if (cuts < cuts_before_search) {
            if (std::optional<bzip2_mark> const mark = next_mark(end, begin + max_bits)) next = mark->bit;
        } else if (cuts == cuts_before_search) {
            next = find_block_end(begin, end);
        }
        if (!next) {
            // No end that decodes: the block is damaged or cut short. Decode
            // it as far as the data goes, as one stream would, for the output
            // before the damage and libbzip2's own error.
            input_.reach(begin + max_bits);
            std::uint64_t const last = std::min(input_.end_bit(), begin + max_bits);
            count_decoding();
            stream_bzip2_block(input_.wrap(begin, last, level_, false), sink_);
            throw bzip2_error(BZ_DATA_ERROR);
        }
        end = *next;
        result = decode_here(begin, end);
    }
    throw_if_cancelled();
    if (result->cancelled) throw bzip2_cancelled();
    note_held(result->output.size());
    if (result->kept) {
        deliver(sink_, result->output.data(), result->output.size());
    } else {
        count_decoding();
        stream_bzip2_block(input_.wrap(begin, end, level_, true), sink_);
    }
    std::uint32_t const block_crc = static_cast<std::uint32_t>(input_.bits(begin + 48, 32));
    stream_crc_ = ((stream_crc_ << 1) | (stream_crc_ >> 31)) ^ block_crc;
    position_ = end;
    if (ahead_from_ < position_) ahead_from_ = position_;
    input_.forget_before(position_);
}

}  // namespace

bzip2_error::bzip2_error(int bzip2_code)
    : std::system_error(make_error_code(compress_errc::bzip2_error), bzip2_message(bzip2_code)),
      bzip2_code_(bzip2_code) {}

std::uint64_t copy_decompressed(std::istream& source, byte_sink& sink, bzip2_decode_options const& options) {
    parallel_reader reader(source, sink, options);
    return reader.run();
}
