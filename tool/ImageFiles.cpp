// Writing image files: the disc builder lays out the kind's files, each is streamed into a
// pending file of the library, and all are committed together at the end, the file that names
// the others last.
#include "ImageFiles.h"

#include <kelvo/FPendingFile.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "AsciiCase.h"
#include "Interrupt.h"
#include "PathArgs.h"
#include "Progress.h"
#include "discbuilder/ImageFiles.h"

namespace KelvoTool {

namespace {

using KelvoDisc::ImageFile;

struct WrittenKind {
  const char* extension;
  std::function<std::vector<ImageFile>(uint64_t size, const std::string& name)> files;
};

// The kind each extension stands for, as other programs write it: a lone .bin holds raw
// sectors, a .cue names a .bin of raw sectors, a .toc a .bin of plain ones.
const WrittenKind kWrittenKinds[] = {
    {"img", KelvoDisc::PlainImageFiles},
    {"iso", KelvoDisc::PlainImageFiles},
    {"bin",
     [](uint64_t size, const std::string& name) {
       return KelvoDisc::RawSectorIsoFiles(size, name, KelvoDisc::SectorForm::Mode1Raw);
     }},
    {"cue",
     [](uint64_t size, const std::string& name) { return KelvoDisc::BinCueFiles(size, name); }},
    {"nrg",
     [](uint64_t size, const std::string& name) {
       return KelvoDisc::NrgFiles(size, name, KelvoDisc::NrgVersion::V2);
     }},
    {"ccd",
     [](uint64_t size, const std::string& name) { return KelvoDisc::CloneCdFiles(size, name); }},
    {"mds", [](uint64_t size, const std::string& name) { return KelvoDisc::MdsFiles(size, name); }},
    {"toc",
     [](uint64_t size, const std::string& name) { return KelvoDisc::CdrdaoTocFiles(size, name); }},
};

const WrittenKind* KindOf(const Kelvo::FString& image) {
  const char* ext = image.GetExtension();
  if (ext == nullptr) return nullptr;
  const std::string lower = AsciiLowerCase(ext);
  for (const WrittenKind& kind : kWrittenKinds) {
    if (lower == kind.extension) return &kind;
  }
  return nullptr;
}

// `path` with its file name replaced by `name`.
Kelvo::FString Beside(const Kelvo::FString& path, const std::string& name) {
  Kelvo::FString sibling(path);
  sibling.SetFile(name.c_str(), true);
  return sibling;
}

// The typed text of `path` with its last component `from` replaced by `to`.
std::string BesideText(const std::string& text, const std::string& from, const std::string& to) {
  if (text.size() < from.size() ||
      text.compare(text.size() - from.size(), from.size(), from) != 0) {
    return to;
  }
  return text.substr(0, text.size() - from.size()) + to;
}

struct Pending {
  const ImageFile* file;
  Kelvo::FString path;
  std::string text;
  bool existed;
  std::unique_ptr<Kelvo::FPendingFile> writer;
};

// Starts every file of the image; false after an error line, with nothing begun left over.
bool BeginAll(Session& session, const std::vector<ImageFile>& files, const std::string& text,
              const Kelvo::FString& image, bool replace, std::vector<Pending>* pending) {
  const std::string imageName = LastComponent(image);
  for (const ImageFile& file : files) {
    Pending next{&file, Beside(image, file.name), BesideText(text, imageName, file.name), false,
                 nullptr};
    // A descriptor names its companions between quotes, on a line of their own.
    if (file.name != imageName && file.name.find_first_of("\"\r\n") != std::string::npos) {
      session.Fail("an image of this kind cannot name the file beside it", text);
      return false;
    }
    if (IsHostFolder(next.path)) {
      session.Fail("a folder, not an image file", next.text);
      return false;
    }
    next.existed = next.path.Exists();
    if (!replace && next.existed) {
      session.Fail("already exists (use -f to replace it)", next.text);
      return false;
    }
    next.writer.reset(Kelvo::FPendingFile::Begin(next.path, replace));
    if (!next.writer) {
      session.FailBecause("cannot write " + next.text, errno);
      return false;
    }
    pending->push_back(std::move(next));
  }
  return true;
}

}  // namespace

std::string WrittenImageExtensions() {
  std::string list;
  for (const WrittenKind& kind : kWrittenKinds) {
    list += std::string(list.empty() ? "." : ", .") + kind.extension;
  }
  return list;
}

bool WritesImageKind(const Kelvo::FString& image) { return KindOf(image) != nullptr; }

bool WriteImageFiles(Session& session, const std::string& text, const Kelvo::FString& image,
                     const std::vector<uint8_t>& bytes, bool replace) {
  const WrittenKind* kind = KindOf(image);
  if (kind == nullptr) {
    session.Fail("cannot write an image of this kind", text);
    return false;
  }
  const std::vector<ImageFile> files = kind->files(bytes.size(), LastComponent(image));
  std::vector<Pending> pending;
  if (!BeginAll(session, files, text, image, replace, &pending)) return false;

  int64_t total = 0;
  for (const ImageFile& file : files)
    total += int64_t(KelvoDisc::ImageFileSize(file, bytes.size()));
  Progress bar(session.Err(), Progress::WantedOn(session.Err(), session.options.quiet), total);
  session.ShowBar(&bar);
  bool interrupted = false;
  for (Pending& file : pending) {
    const bool written =
        KelvoDisc::StreamImageFile(*file.file, bytes, [&](const uint8_t* data, size_t size) {
          if (Interrupted()) {
            interrupted = true;
            return false;
          }
          if (!file.writer->Write(data, size)) return false;
          bar.Advance(int64_t(size));
          return true;
        });
    if (!written) {
      const int error = errno;
      bar.Finish();
      session.ShowBar(nullptr);
      if (interrupted) {
        session.Fail("interrupted", text);
      } else {
        session.FailBecause("cannot write " + file.text, error);
      }
      return false;
    }
  }
  bar.Finish();
  session.ShowBar(nullptr);
  // The file that names the others comes last, so the image is never named before its parts.
  for (size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].writer->Commit()) continue;
    session.FailBecause("cannot write " + pending[i].text, errno);
    // New companions go again; replaced ones cannot come back.
    for (size_t j = 0; j < i; ++j) {
      if (!pending[j].existed) pending[j].path.Delete(false);
    }
    return false;
  }
  return true;
}

}  // namespace KelvoTool
