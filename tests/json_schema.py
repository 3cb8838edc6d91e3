"""A validator for one of the JSON schemas in docs/, shared by the tests of
the programs' JSON documents; a test without python3-jsonschema skips."""

import json
import sys

from sample_page import SOURCE

try:
    import jsonschema
except ImportError:
    print("skipped: python3-jsonschema is not installed")
    sys.exit(77)


class Schema:
    """docs/NAME, itself checked against its draft before any document is."""

    def __init__(self, name):
        schema = json.loads((SOURCE / "docs" / name).read_text(encoding="utf-8"))
        self.validator = jsonschema.Draft202012Validator(schema)
        self.validator.check_schema(schema)

    def errors(self, document):
        """Each place the document breaks the schema, as "path: message"."""
        return [f"{'/'.join(map(str, e.path))}: {e.message}"
                for e in self.validator.iter_errors(document)]
