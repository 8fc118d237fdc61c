// The peer of the batch benchmark: a KIF reader in one warm Node process,
// reading each record of a directory and playing it to its end, as a
// conversion does. Run by batch_bench.sh when PEER_DIR holds the library
// (npm install json-kifu-format in a directory of its own).
//   node peer_kif.js PEER_DIR RECORD_DIR
const path = require("path");
const fs = require("fs");
const { JKFPlayer } = require(path.join(process.argv[2], "node_modules", "json-kifu-format"));
const dir = process.argv[3];
const names = fs.readdirSync(dir).filter((name) => name.endsWith(".kif"));
const warm = fs.readFileSync(path.join(dir, names[0]), "utf8");
for (let i = 0; i < 200; i++) JKFPlayer.parseKIF(warm).goto(Infinity);
const cpu0 = process.cpuUsage();
const wall0 = process.hrtime.bigint();
for (const name of names) {
  const player = JKFPlayer.parseKIF(fs.readFileSync(path.join(dir, name), "utf8"));
  player.goto(Infinity);
}
const cpu = process.cpuUsage(cpu0);
const wall_ms = Number(process.hrtime.bigint() - wall0) / 1e6;
console.log(`${names.length} ${wall_ms.toFixed(1)} ${((cpu.user + cpu.system) / 1000).toFixed(1)}`);
