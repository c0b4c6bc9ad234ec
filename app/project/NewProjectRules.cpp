/*
 * Checks the new-project dialog's fields and turns them into a plan of project directory and file
 * name, and supplies the directory steps around creating it. MakeDirs builds the chain one level
 * at a time and records what it made, so RemoveMadeDirs can undo exactly that. ProjectDirState
 * says whether an existing directory is empty. IsProtectedDir refuses the root, home and any
 * directory above home. RemoveProjectDir runs that check before it moves anything to the trash or
 * deletes it for good.
 */
#include "project/NewProjectRules.h"

#include "base/Cp1251.h"
#include "project/Trash.h"
#include "project/calcdir/CountDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Project {

namespace {

constexpr const char* WarningCaption = "Предупреждение!";
constexpr const char* ErrorCaption = "Ошибка!";

TNewProjectPlan Refused(std::string text) {
    TNewProjectPlan plan;
    plan.Problem = {std::move(text), WarningCaption, TNewProjectMessage::TIcon::Warning};
    return plan;
}

std::string EmptyField(const char* field) {
    return std::string("Не заполнено поле \"") + field + "\"";
}
std::string BadField(const char* field) {
    return std::string("Недопустимое значение поля \"") + field + "\"";
}

bool IsSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Number of characters of a UTF-8 text (continuation bytes are not counted).
std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (const unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

std::string WithProjectExtension(const std::string& fileName) {
    // The last dot decides: "a" gets the extension appended, "a.b.txt" loses only ".txt", and ".x"
    // becomes the bare extension, which the length check in PlanNewProject refuses.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return fileName + ProjectFileExtension;
    if (fileName.compare(dot, std::string::npos, ProjectFileExtension) == 0) return fileName;
    return fileName.substr(0, dot) + ProjectFileExtension;
}

bool HasCp1251Form(const std::string& utf8) {
    // A character that does not survive the round trip through CP1251 makes the result differ from
    // the input, so the name is refused.
    return Base::Cp1251ToUtf8(Base::Utf8ToCp1251(utf8)) == utf8;
}

std::string NormalizedDir(const std::string& dir) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(dir), ec);
    if (ec) path = fs::path(dir);
    std::string text = path.lexically_normal().string();
    // lexically_normal keeps a trailing separator ("/a/b/" stays "/a/b/"); the loop strips it, and
    // the size test keeps "/" intact.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

TNewProjectPlan PlanNewProject(const TNewProjectInput& input) {
    // Fields are checked in order (file name, location, project name), and only the first problem
    // is reported.
    if (input.FileName.empty()) return Refused(EmptyField("Имя файла"));
    if (!IsSingleComponent(input.FileName)) return Refused(BadField("Имя файла"));
    const std::string fileName = WithProjectExtension(input.FileName);
    // "x.kvpr" needs an x: ".kvpr" alone would be a hidden file with no name.
    if (fileName.size() <= std::string(ProjectFileExtension).size())
        return Refused(BadField("Имя файла"));
    if (input.Location.empty()) return Refused(EmptyField("Расположение"));
    if (input.Name.empty()) return Refused(EmptyField("Название"));
    if (!IsSingleComponent(input.Name) ||
        Utf8Length(input.Name) > static_cast<std::size_t>(MaxProjectNameLength))
        return Refused(BadField("Название"));
    if (!HasCp1251Form(input.Name))
        return Refused("Название проекта содержит символы, которые нельзя сохранить в файле "
                       "проекта!\nИспользуйте русские или латинские буквы, цифры и знаки.");

    TNewProjectPlan plan;
    plan.Ok = true;
    plan.Location = NormalizedDir(input.Location);
    // With SubDir the project name becomes a directory under Location, so the result is normalized
    // again.
    plan.ProjectDir =
        input.SubDir ? NormalizedDir(plan.Location + "/" + input.Name) : plan.Location;
    plan.ProjectFileName = fileName;
    return plan;
}

std::string MakeDirs(const std::string& dir, std::vector<std::string>* made) {
    // One level at a time, so that exactly the directories made here are known.
    fs::path p;
    int failure = 0;
    // For "/a/b" the parts are "/", "a", "b", so p grows "/", "/a", "/a/b"; an existing level
    // fails with EEXIST and is passed over.
    for (const fs::path& part : fs::path(dir)) {
        p /= part;
        if (::mkdir(p.c_str(), 0777) == 0) {
            if (made) made->push_back(p.string());
        } else if (errno != EEXIST) {
            failure = errno;
            break;
        }
    }
    std::error_code ec;
    // The verdict comes from the final path, not from mkdir: a regular file at dir passes the loop
    // on EEXIST and is reported here as ENOTDIR.
    if (fs::is_directory(fs::path(dir), ec)) return {};
    if (failure == 0) failure = ec ? ec.value() : ENOTDIR;
    return CreateDirErrorText + dir + "\n" + std::generic_category().message(failure);
}

// Reverse order removes the deepest first, so each parent is empty when its turn comes.
void RemoveMadeDirs(const std::vector<std::string>& made) {
    // rmdir removes only an empty directory: whatever appeared in one meanwhile stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->c_str());
}

TDirState ProjectDirState(const std::string& dir) {
    std::error_code ec;
    const fs::path path(dir);
    const fs::file_status own = fs::symlink_status(path, ec);
    if (!fs::exists(own)) return TDirState::Missing;
    // status follows a link, so a dangling link or a non-directory gives NotDirectory.
    const fs::file_status target = fs::status(path, ec);
    if (!fs::is_directory(target)) return TDirState::NotDirectory;
    // A link to a directory: its removal removes the link only, but the user is still asked.
    if (fs::is_symlink(own)) return TDirState::NotEmpty;
    fs::directory_iterator it(path, ec);
    if (ec) return TDirState::NotEmpty; // unreadable: treat as holding something
    return it == fs::directory_iterator() ? TDirState::Empty : TDirState::NotEmpty;
}

std::string DirExistsQuestion(const std::string& dir) {
    return "Каталог: \"" + dir + "\" не пустой! \n Хотите создать новый проект в нём?";
}

std::string SecondQuestion(const std::string& dir) {
    // The first letter of "cоздать" is a Latin c, as the program has always shown it.
    return "В результате данной операции вся информация в каталоге \"" + dir +
           "\" будет перемещена в корзину! \nВсе равно cоздать проект?";
}

bool IsProtectedDir(const std::string& dir, const std::string& home) {
    const fs::path target(NormalizedDir(dir));
    // "/" is its own root_path, so the root is always protected, even with no home given.
    if (target == target.root_path()) return true;
    if (home.empty()) return false;
    // home itself or a directory above it: the walk up from home meets the target.
    for (fs::path p(NormalizedDir(home)); !p.empty(); p = p.parent_path()) {
        if (p == target) return true;
        if (p == p.parent_path()) break;
    }
    return false;
}

TNewProjectMessage ProtectedDirMessage(const std::string& dir) {
    return {"Каталог: \"" + dir +
                "\" не может быть очищен для проекта: это корневой или домашний каталог!\n"
                "Выберите другое расположение или создавайте поддиректорию проекта.",
            WarningCaption, TNewProjectMessage::TIcon::Warning};
}

TRemoveOutcome RemoveProjectDir(const std::string& dir, const std::string& home, TDeleteMode mode) {
    TRemoveOutcome out;
    if (IsProtectedDir(dir, home)) {
        out.Problem = ProtectedDirMessage(NormalizedDir(dir));
        return out;
    }
    if (mode == TDeleteMode::ToTrash) {
        const TTrashOutcome t = MoveToTrash(dir);
        // A trash failure sets TrashUnavailable and no Problem, so the caller can ask and call
        // again with Permanently.
        out.Ok = t.Moved;
        out.TrashUnavailable = !t.Moved;
        return out;
    }
    std::error_code ec;
    // remove_all never follows a symbolic link: a link (dir itself or inside) goes as a link.
    fs::remove_all(fs::path(dir), ec);
    // remove_all may stop part way; what it already removed stays removed.
    if (ec) {
        out.Problem = {"Ошибка удаления каталога \n" + dir + "\n" + ec.message(), ErrorCaption,
                       TNewProjectMessage::TIcon::Error};
        return out;
    }
    out.Ok = true;
    return out;
}

} // namespace Project
