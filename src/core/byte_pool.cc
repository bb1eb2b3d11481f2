#include "core/byte_pool.h"

#include <mutex>
#include <vector>

namespace plm {

namespace {

struct Pool {
  std::mutex mu;
  std::vector<std::string> idle;
};

// Never destroyed: worker threads may still hand buffers back while the
// program ends.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

}  // namespace

PooledBytes::PooledBytes() {
  Pool& p = pool();
  std::lock_guard<std::mutex> g(p.mu);
  if (p.idle.empty()) return;
  buf_ = std::move(p.idle.back());
  p.idle.pop_back();
  buf_.clear();
}

PooledBytes::~PooledBytes() {
  // Small buffers cost the allocator little; they are not worth a place.
  if (buf_.capacity() > kMaxKept || buf_.capacity() < 4096) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> g(p.mu);
  if (p.idle.size() < kMaxIdle) p.idle.push_back(std::move(buf_));
}

size_t PooledBytes::idleCount() {
  Pool& p = pool();
  std::lock_guard<std::mutex> g(p.mu);
  return p.idle.size();
}

}  // namespace plm
