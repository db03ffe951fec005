import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { ApiClient } from "@tarvik/api/client";
import { symbolFor } from "./class-look.ts";
import { startDevServer } from "./test-server.ts";

describe("the fake course system behind /v1/lms", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let api: ApiClient;
  before(async () => {
    dev = await startDevServer();
    api = new ApiClient({ baseUrl: dev.base, getToken: async () => "dev:phase-0-student" });
  });
  after(() => dev.close());

  it("pairs when the pairing page is opened, lists courses, and marks imported ones as added", async () => {
    const { url } = await api.pairLms();
    assert.equal((await api.getLms()).paired, false);
    const page = await fetch(url);
    assert.match(await page.text(), /tarvik:\/\/canvas\/done/);
    const status = await api.getLms();
    assert.equal(status.lms, "canvas");
    assert.equal(status.courses.length, 6);
    const algebra = status.courses.find((course) => course.suggested_name === "Linear Algebra")!;
    assert.equal(algebra.match_class_id, "class-linalg");
    const psychology = status.courses.find((course) => course.suggested_name === "Introduction to Psychology")!;
    assert.equal(psychology.match_class_id, "class-psych", "“Intro to Psychology” is the same course");
    const chemistry = status.courses.find((course) => course.suggested_name === "Organic Chemistry I")!;
    // Sent without the match, as an older list would: the course still joins its class instead of adding a twin.
    const { classes } = await api.importLms({
      courses: [psychology, chemistry].map((course) => ({ lms_id: course.lms_id, name: course.suggested_name, class_id: null })),
    });
    assert.deepEqual(classes.map((record) => [record.id, record.symbol, record.schedule]), [
      ["class-psych", "psychology", psychology.schedule],
      [classes[1]!.id, "chemistry", chemistry.schedule],
    ]);
    assert.equal((await api.listClasses()).classes.filter((record) => /psychology/i.test(record.name)).length, 1);
    assert.ok(!["violet", "teal"].includes(classes[1]!.color), "a colour no other class wears");
    const after = await api.getLms();
    assert.equal(after.courses.find((course) => course.lms_id === psychology.lms_id)?.class_id, "class-psych");

    const update = await api.updateLms();
    await fetch(update.url);
    const updated = await api.getLms();
    assert.notEqual(updated.last_sync_at, null);
    assert.equal(updated.courses.find((course) => course.lms_id === psychology.lms_id)?.class_id, classes[0]!.id);
  });

  it("picks each class's mark from its name", async () => {
    const cases: [string, string][] = [
      ["Linear Algebra", "math"], ["Introduction to Psychology", "psychology"], ["Organic Chemistry I", "chemistry"],
      ["Cell Biology", "biology"], ["Classical Mechanics", "physics"], ["World History since 1500", "history"],
      ["Writing and Rhetoric", "literature"], ["Principles of Microeconomics", "economics"],
      ["Intro to Computer Science", "code"], ["Spanish II", "languages"], ["Art of the Renaissance", "art"],
      ["Music Theory", "music"], ["Seminar 12", "math"],
    ];
    assert.deepEqual(cases.map(([name]) => [name, symbolFor(name)]), cases);
  });

  it("lists as many courses as the page asks for, from the system it names", async () => {
    await fetch(`${dev.base}/dev/lms/pair?lms=blackboard&courses=45`);
    const status = await api.getLms();
    assert.equal(status.lms, "blackboard");
    assert.equal(status.courses.length, 45);
  });

  it("a new student has no name and no course system", async () => {
    await fetch(`${dev.base}/dev/student/new`, { method: "POST" });
    assert.equal((await api.getName()).name, null);
    assert.equal((await api.getLms()).paired, false);
  });
});
