#!/usr/bin/python
# -*- coding: utf-8 -*-
# MIT License; see the LICENSE file of fillwright.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: render
short_description: Expand a tree of fillwright templates on the managed host
version_added: "0.1.0"
description:
  - Runs C(fillwright), installed on the managed host, over a tree of templates.
    Every file whose name ends in C(.pre) is expanded into the file of the same
    path without that ending, or under I(output_root) when that is given.
  - Values given in I(values) reach the tool on its standard input, never on a
    command line.
  - In check mode the tool runs with C(--check) and writes nothing. In diff mode
    each created or changed output's unified diff is returned, with secret values
    masked as the tool masks them.
  - Values whose names match the secret patterns (C(*PASSWORD*), C(*PASSWD*),
    C(*SECRET*), C(*TOKEN*), C(*PRIVATE_KEY*), C(*API_KEY*), C(*CREDENTIAL*), and
    those of I(secret)) are kept out of logs and results.
author:
  - fillwright developers
requirements:
  - fillwright on the managed host's PATH
options:
  src:
    description:
      - The tree of templates, the tool's starting directory.
      - With I(output_root) it is only read.
    type: path
    required: true
  output_root:
    description:
      - Write each output to the same relative path under this directory
        instead of beside its template. It must exist.
    type: path
  values:
    description:
      - Keywords and their values. They are read after every file of
        I(values_files), so they replace values of the same name there.
      - Handed to the tool on standard input. A name may not hold C(=) or a
        line break, nor a value a line break.
    type: dict
    default: {}
  values_files:
    description:
      - Substitutions files on the managed host, read in the order given, each
        replacing values of the files before it.
    type: list
    elements: path
    default: []
  env_prefix:
    description:
      - Environment variables whose names begin with a prefix enter the table
        without it (C(--env)). Later prefixes win.
    type: list
    elements: str
    default: []
  canonical:
    description:
      - What the C(CANONICAL) keyword stands for, the FQDN, the host name or the
        IPv4 address.
    type: str
    choices: [F, H, I]
  strict:
    description:
      - Report unknown C($(name)) tokens and what a run otherwise passes over
        (C(--strict)); any such message fails the host.
    type: bool
    default: true
  atomic:
    description:
      - Replace each output whole (C(--atomic)); with I(strict), a template that
        draws a message keeps its old output.
    type: bool
    default: true
  secret:
    description:
      - More glob patterns of secret keyword names (C(--secret)), masked in every
        report and kept out of the module's logs and results.
    type: list
    elements: str
    default: []
  secrets_dir:
    description:
      - A directory of secret values (C(--secrets-dir)).
    type: path
  validate:
    description:
      - Commands that check an output before it is put in place, each
        C(GLOB=COMMAND) (C(--validate)).
    type: list
    elements: str
    default: []
  backup:
    description:
      - Keep a copy of each output the run replaces (C(--backup)).
    type: bool
    default: false
  all_or_nothing:
    description:
      - Put no output in place unless every template succeeds (C(--all-or-nothing)).
    type: bool
    default: false
  escape:
    description:
      - How values are escaped in outputs (C(--escape)).
    type: str
notes:
  - Supports check mode and diff mode.
  - The tool's exit status 2 (a message with I(strict), a refused option, an
    unusable output root) fails the host with the tool's messages.
seealso:
  - name: fillwright manual
    description: C(man fillwright) on the managed host.
    link: https://example.org/fillwright
'''

EXAMPLES = r'''
- name: Expand the site's templates into the root file system
  fillwright.tools.render:
    src: /usr/share/site-templates
    output_root: /
    values_files:
      - /etc/site/common.subs
    values:
      ROLE: web
      DB_PASSWORD: "{{ vault_db_password }}"
  notify: Reload nginx

- name: Preview with diffs, changing nothing
  fillwright.tools.render:
    src: /etc/provision
    values_files: [/etc/provision/subs.txt]
  check_mode: true
  diff: true
'''

RETURN = r'''
outputs:
  description: Each template's output and verdict, as in the tool's JSON report.
  returned: always
  type: list
  elements: dict
  contains:
    output:
      description: The output's path.
      type: str
      sample: /etc/nginx/site.conf
    verdict:
      description: One of C(created), C(changed), C(unchanged), C(refused), C(failed).
      type: str
      sample: changed
messages:
  description: The tool's messages, each as standard error would show it.
  returned: always
  type: list
  elements: str
  sample: ['Unknown keyword "PORT" in "/etc/provision/site.conf.pre" line 3']
exit_status:
  description:
    - The tool's exit status. 1 in check mode means that outputs would change;
      it is not named rc, which Ansible would take for a failure.
  returned: always
  type: int
  sample: 0
cmd:
  description: The command run; values are never on it.
  returned: always
  type: list
  elements: str
'''

import fnmatch
import json

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text

# The names the tool always treats as secret.
SECRET_PATTERNS = ['*PASSWORD*', '*PASSWD*', '*SECRET*', '*TOKEN*', '*PRIVATE_KEY*',
                   '*API_KEY*', '*CREDENTIAL*']
CHANGES = ('created', 'changed')


def secret_values(params):
    """The values of keywords named as secrets: keywords ignore case."""
    patterns = [p.upper() for p in SECRET_PATTERNS + list(params.get('secret') or [])]
    found = set()
    for name, value in (params.get('values') or {}).items():
        text = to_text(value)
        if text and any(fnmatch.fnmatchcase(to_text(name).upper(), p) for p in patterns):
            found.add(text)
    return found


class RenderModule(AnsibleModule):
    def _log_invocation(self):
        # Secrets must be known before the invocation is logged.
        self.no_log_values.update(secret_values(self.params))
        super(RenderModule, self)._log_invocation()


def substitutions_text(module, values):
    lines = []
    for name, value in values.items():
        name, value = to_text(name), to_text(value)
        if not name or '=' in name or '\n' in name or '\r' in name:
            module.fail_json(msg='values: the name %r cannot be a keyword' % name)
        if '\n' in value or '\r' in value:
            module.fail_json(msg='values: the value of %s holds a line break' % name)
        lines.append('%s=%s\n' % (name, value))
    return ''.join(lines)


def command_line(module, binary, preview):
    p = module.params
    files = list(p['values_files'])
    if p['values']:
        files.append('-')
    cmd = [binary, p['src'], files[0] if files else '/dev/null']
    if p['canonical']:
        cmd.append(p['canonical'])
    cmd.append('--json')
    cmd += ['--values=' + f for f in files[1:]]
    cmd += ['--env=' + prefix for prefix in p['env_prefix']]
    if p['output_root']:
        cmd.append('--output-root=' + p['output_root'])
    for flag in ('strict', 'atomic', 'backup', 'all_or_nothing'):
        if p[flag]:
            cmd.append('--' + flag.replace('_', '-'))
    cmd += ['--secret=' + glob for glob in p['secret']]
    if p['secrets_dir']:
        cmd.append('--secrets-dir=' + p['secrets_dir'])
    cmd += ['--validate=' + rule for rule in p['validate']]
    if p['escape']:
        cmd.append('--escape=' + p['escape'])
    if preview:
        cmd.append(preview)
    return cmd


def run_tool(module, cmd, stdin):
    rc, out, err = module.run_command(cmd, data=stdin, binary_data=True)
    try:
        report = json.loads(out)
    except ValueError:
        # Refused before any report was written: its reason is on standard error.
        module.fail_json(msg=err.strip() or 'fillwright wrote no report', exit_status=rc, cmd=cmd,
                         outputs=[], messages=[err.strip()] if err.strip() else [])
    messages = [m['text'] for m in report.get('messages', [])]
    for template in report.get('templates', []):
        messages += [m['text'] for m in template.get('messages', [])]
    return rc, report, messages


def main():
    module = RenderModule(
        argument_spec=dict(
            src=dict(type='path', required=True),
            output_root=dict(type='path'),
            values=dict(type='dict', default={}),
            values_files=dict(type='list', elements='path', default=[]),
            env_prefix=dict(type='list', elements='str', default=[]),
            canonical=dict(type='str', choices=['F', 'H', 'I']),
            strict=dict(type='bool', default=True),
            atomic=dict(type='bool', default=True),
            secret=dict(type='list', elements='str', default=[]),
            secrets_dir=dict(type='path'),
            validate=dict(type='list', elements='str', default=[]),
            backup=dict(type='bool', default=False),
            all_or_nothing=dict(type='bool', default=False),
            escape=dict(type='str'),
        ),
        supports_check_mode=True,
    )
    binary = module.get_bin_path('fillwright', required=True)
    stdin = substitutions_text(module, module.params['values'])

    diffs = []
    if module._diff or module.check_mode:
        # The diffs come from a preview; a real run follows it.
        cmd = command_line(module, binary, '--diff' if module._diff else '--check')
        rc, report, messages = run_tool(module, cmd, stdin)
        diffs = [{'prepared': t['diff']} for t in report.get('templates', []) if t.get('diff')]
    if not module.check_mode:
        cmd = command_line(module, binary, None)
        rc, report, messages = run_tool(module, cmd, stdin)

    outputs = [{'output': t['output'], 'verdict': t['verdict']}
               for t in report.get('templates', [])]
    result = dict(
        changed=any(o['verdict'] in CHANGES for o in outputs),
        outputs=outputs,
        messages=messages,
        exit_status=rc,
        cmd=cmd,
    )
    if module._diff:
        result['diff'] = diffs
    if rc not in (0, 1):
        module.fail_json(msg='fillwright: ' + ('; '.join(messages) or 'exit status %d' % rc),
                         **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
