// Reading a form file of many components: the cost must grow in proportion to the number of
// components. The baseline is creating the same components in code, without a file; the
// figures to read are the ratio of reading to the baseline and how it keeps from 2000 to
// 20000 components.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/ui/Classes.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {
namespace {

class TBenchRoot : public TComponent {
  NYX_CLASS(TBenchRoot, TComponent)
 public:
  explicit TBenchRoot(TComponent* AOwner) : TComponent(AOwner) {}
};

const TClassInfo& TBenchRoot::StaticClass() {
  static const TClassInfo info = DefineClass<TBenchRoot, TComponent>("TBenchRoot");
  return info;
}

std::string FormOf(int64_t count) {
  std::string text = "object BenchRoot: TBenchRoot\n";
  for (int64_t i = 0; i < count; ++i) {
    text += "  object Component" + std::to_string(i) + ": TComponent\n    Tag = " + std::to_string(i) +
            "\n  end\n";
  }
  return text + "end\n";
}

void BM_FormBaselineCreateInCode(benchmark::State& state) {
  for (auto _ : state) {
    TBenchRoot root(nullptr);
    for (int64_t i = 0; i < state.range(0); ++i) {
      auto* c = new TComponent(&root);
      c->SetName("Component" + std::to_string(i));
      c->SetTag(i);
    }
    benchmark::DoNotOptimize(root.ComponentCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormBaselineCreateInCode)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FormRead(benchmark::State& state) {
  RegisterClasses({&TBenchRoot::StaticClass(), &TComponent::StaticClass()});
  const std::string text = FormOf(state.range(0));
  for (auto _ : state) {
    TBenchRoot root(nullptr);
    ReadComponentText(text, &root);
    benchmark::DoNotOptimize(root.ComponentCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FormRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nyx
