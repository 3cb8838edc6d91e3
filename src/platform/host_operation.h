// What the program was doing when the host refused: each host's map from its
// own error codes to the board's failure numbers is keyed by it, because the
// same code means different things to different steps (a missing entry is a
// missing directory on the way, a missing file at the end of an input name).
#ifndef KESTRAMO_PLATFORM_HOST_OPERATION_H_
#define KESTRAMO_PLATFORM_HOST_OPERATION_H_

namespace kestramo {

enum class HostOperation {
  kDirectoryWalk,  // opening the directories of a path
  kInputOpen,      // opening (or finding) the file at the end of an input name
  kRead,           // reading, examining or closing an open input file
  kOutputOpen,     // finding, checking or creating a bulletin or its temporary file
  kWrite,          // writing, syncing or closing a bulletin
  kReplace,        // renaming the finished temporary file over the bulletin
  kNameInspect,    // finding what a history store's name stands for, before it is opened
};

// A host's error map, one function of its codes for each step that tells
// them apart and one for the rest (reading, replacing), so that both hosts
// key their codes by the operation in the one way.
template <typename Code>
struct OperationFailures {
  int (*directoryWalk)(Code);
  int (*inputOpen)(Code);
  int (*outputOpen)(Code);
  int (*write)(Code);
  int (*nameInspect)(Code);
  int (*otherwise)(Code);
};

template <typename Code>
int failureForOperation(const OperationFailures<Code>& map, HostOperation operation, Code error) {
  switch (operation) {
    case HostOperation::kDirectoryWalk:
      return map.directoryWalk(error);
    case HostOperation::kInputOpen:
      return map.inputOpen(error);
    case HostOperation::kOutputOpen:
      return map.outputOpen(error);
    case HostOperation::kWrite:
      return map.write(error);
    case HostOperation::kNameInspect:
      return map.nameInspect(error);
    case HostOperation::kRead:
    case HostOperation::kReplace:
      break;
  }
  return map.otherwise(error);
}

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_HOST_OPERATION_H_
