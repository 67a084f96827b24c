/*
 * Gathers the values of the secrets directories and keeps them hidden. readSecretFiles runs first,
 * reading each directory in the order given and making every file's keyword secret before any
 * substitutions file is read. applySecretFiles then assigns the values over what those files set,
 * and hideSecrets marks the table's secret keywords and hands the log each value's forms.
 */
#include "driver/secret_values.h"

#include "tokens/secret_forms.h"

std::vector<std::pair<std::string, secretFile>> readSecretFiles(const toolOptions& tools,
                                                                secretKeys& secrets, runLog& log) {
    std::vector<std::pair<std::string, secretFile>> files;
    for (const std::string& folder : tools.secretsDirectories) {
        for (secretFile& file : readSecretsDirectory(folder, log)) {
            secrets.addKeyword(file.keyword);
            files.emplace_back(folder, std::move(file));
        }
    }
    return files;
}

void applySecretFiles(const std::vector<std::pair<std::string, secretFile>>& files,
                      subsTable& table, tableSources& sources) {
    for (const auto& [folder, file] : files) {
        table.assign(file.keyword, file.value);
        sources.note(file.keyword, "secrets directory " + folder);
    }
}

void hideSecrets(const secretKeys& secrets, subsTable& table, runLog& log) {
    secrets.markIn(table);
    for (const auto& [keyword, value] : table.all()) {
        if (table.isSecret(keyword)) {
            // An empty value passes an empty list of forms, so nothing is masked for it.
            log.hideSecret(keyword,
                           value.empty() ? std::vector<std::string>{} : secretForms(value));
        }
    }
}
