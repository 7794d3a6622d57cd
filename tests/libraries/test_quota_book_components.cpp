// The components of a quota book's quotas and the costs they price.
#include "libraries/quotabook/BookComponents.h"

#include "SchemaChecks.h"
#include "TestRows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Quota Q1 is priced from its components (R9 belongs to another book and prices nothing):
// RG = 2.5×40 + 1.25×12.40 = 115.50, CL = 2×5 + 1.5×3 = 14.50, JX = 0.5×80 = 40, JJ = 170.
// Quota Q2: RG = 2×40 = 80, CL = 1×3 = 3, JJ = 83.
const QString BookRows = uR"(
INSERT INTO deRCJ (DH, MC, DW, JG, CJLB, LY) VALUES
  ('R1', '普工', '工日', 40, 1, '10技改,10检修'), ('R1', '普工', '工日', 50, 1, '10拆除'),
  ('R2', '技工', '工日', 12.4, 1, '10技改'), ('R3', '高级技工', '工日', 20, 1, '10技改'),
  ('P1', '砂浆', 'm³', 5, 2, '10技改'), ('C1', '铁丝', 'kg', 3, 3, '10技改'),
  ('Z1', '电杆', '根', 100, 4, '10技改'), ('J1', '吊车', '台班', 80, 5, '10技改'),
  ('J2', '绞磨', '台班', 10, 5, '10技改'), ('S1', '开关柜', '台', 500, 6, '10技改'),
  ('R9', '检修工', '工日', 99, 1, '10检修');
INSERT INTO deB (BH, XM, JJ, RG, CL, JX, BZ, PX) VALUES
  ('Q1', '立杆', 170, 115.5, 14.5, 40, 1, 1), ('Q2', '拉线', 83, 80, 3, 0, 0, 2);
INSERT INTO deRCJF (BH, DH, DWYL, bzDWYL, BZ, PX) VALUES
  ('Q1', 'R1', 2.5, 2.5, 1, 1), ('Q1', 'R2', 1.25, 1.25, 1, 2), ('Q1', 'P1', 2, 2, 1, 3),
  ('Q1', 'C1', 1.5, 1.5, 1, 4), ('Q1', 'Z1', 1, 1, 1, 5), ('Q1', 'J1', 0.5, 0.5, 1, 6),
  ('Q1', 'R9', 1, 1, 1, 7), ('Q2', 'R1', 2, 0, 0, 1), ('Q2', 'C1', 1, 0, 0, 2);
)"_s;

// These are the four cost totals of a quota as stored in deB. In the rows, JJ is the sum of RG, CL
// and JX: 170 = 115.5 + 14.5 + 40.
struct Costs {
    double JJ, RG, CL, JX;
};

// The database is built from both schemas plus BookRows. BookComponents is bound to the tag 10技改,
// which selects which deRCJ rows (by their LY list) belong to the book. So R1 is priced at 40 and
// not 50, and R9, listed only under 10检修, is not part of the book.
class BookComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_book.error().isEmpty()) << m_book.error().toStdString();
        ASSERT_EQ(scriptError(db(), BookRows), QString());
    }

    QSqlDatabase db() const { return m_book.connection(); }
    // This looks up the deRCJF row for a quota and resource code. It assumes each pair occurs
    // once, as the seeded rows ensure.
    qint64 componentId(const QString &quota, const QString &code) const
    {
        return readValue(db(), u"select ID from deRCJF where BH=? and DH=?"_s, {quota, code}).toLongLong();
    }
    // Each stored column is compared within 1e-9, so any rounding BookComponents applies must land
    // on exact cent values like 170.01.
    void expectCosts(const QString &quota, Costs expected) const
    {
        const char *fields[] = {"JJ", "RG", "CL", "JX"};
        const double values[] = {expected.JJ, expected.RG, expected.CL, expected.JX};
        for (int i = 0; i < 4; ++i) {
            const QVariant stored = readValue(db(), u"select %1 from deB where BH=?"_s.arg(QString::fromLatin1(fields[i])), {quota});
            EXPECT_NEAR(stored.toDouble(), values[i], 1e-9) << quota.toStdString() << " " << fields[i];
        }
    }
    QStringList codesInOrder(const QString &quota) const
    {
        return readColumn(db(), u"select DH from deRCJF where BH=? order by PX"_s, {quota}, u"DH"_s);
    }

    SchemaDatabase m_book{{u"quota_book_schema.sql"_s, u"resource_library_schema.sql"_s}};
    // This is declared after m_book, so the connection it is given already exists when it is
    // constructed.
    BookComponents m_components{m_book.connection(), u"10技改"_s};
};

struct ConsumptionCase {
    const char *code;
    double consumption;
    Costs expected;
};

TEST_F(BookComponentsTest, TypedConsumptionRepricesTheCostOfItsKind)
{
    // Resource kinds (CJLB) decide the column: 1 feeds RG, 2 and 3 feed CL, 5 feeds JX, and 4
    // feeds none. For example, R2 at 1.2508 gives 1.2508×12.4 = 15.50992, so RG = 100 + 15.50992
    // rounded to 115.51 and JJ = 170.01. J1 at 0.333 gives JX = 26.64 and JJ = 115.5 + 14.5 +
    // 26.64 = 156.64.
    const ConsumptionCase cases[] = {
        {"R2", 2.5, {185.5, 131, 14.5, 40}},          // 100 + 2.5×12.40
        {"R2", 1.2504, {170, 115.5, 14.5, 40}},       // 100 + 15.50496 rounds down
        {"R2", 1.2508, {170.01, 115.51, 14.5, 40}},   // 100 + 15.50992 rounds up
        {"P1", 1, {165, 115.5, 9.5, 40}},             // a mix and a material both make CL
        {"C1", 0, {165.5, 115.5, 10, 40}},
        {"J1", 0.333, {156.64, 115.5, 14.5, 26.64}},
        {"Z1", 7, {170, 115.5, 14.5, 40}},            // main materials feed no cost
    };
    for (const ConsumptionCase &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        const BookComponentOutcome outcome = m_components.setConsumption(componentId(u"Q1"_s, code), c.consumption);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        expectCosts(u"Q1"_s, c.expected);
        // The cases share one fixture, so after each one the consumptions go back to their
        // standard values and Q1's costs to the seeded ones.
        ASSERT_EQ(scriptError(db(), u"update deRCJF set DWYL=bzDWYL; update deB set JJ=170,RG=115.5,CL=14.5,JX=40 "
                                    "where BH='Q1';"_s),
                  QString());
    }
}

TEST_F(BookComponentsTest, ListShowsOnlyTheBooksResourcesAtTheirPrices)
{
    // The statement comes back as SQL plus bound values and is ordered by PX. R9 is left out even
    // though Q1 has it as a component, because it is not one of the book's resources.
    const BoundStatement list = m_components.listStatement(u"Q1"_s);
    EXPECT_EQ(readColumn(db(), list.sql, list.values, u"DH"_s),
              (QStringList{u"R1"_s, u"R2"_s, u"P1"_s, u"C1"_s, u"Z1"_s, u"J1"_s}));
    // JG is the price from the 10技改 row of R1, 40, and not the 50 of the other R1 row.
    EXPECT_EQ(readColumn(db(), list.sql, list.values, u"JG"_s).first(), u"40"_s);
}

TEST_F(BookComponentsTest, RestoreGoesBackToTheStandardConsumption)
{
    const qint64 labour = componentId(u"Q1"_s, u"R1"_s);
    // R1 at 3 gives RG = 3×40 + 1.25×12.4 = 135.5 and JJ = 190. Restoring takes DWYL back to
    // bzDWYL, 2.5.
    ASSERT_TRUE(m_components.setConsumption(labour, 3).ok);
    expectCosts(u"Q1"_s, {190, 135.5, 14.5, 40});
    ASSERT_TRUE(m_components.restoreConsumption(labour).ok);
    expectCosts(u"Q1"_s, {170, 115.5, 14.5, 40});

    // A non-standard component has no standard to go back to.
    const qint64 custom = componentId(u"Q2"_s, u"R1"_s);
    // Q2's R1 has BZ 0 and bzDWYL 0. The call still reports success but leaves DWYL at 2, so its
    // consumption is not zeroed.
    ASSERT_TRUE(m_components.restoreConsumption(custom).ok);
    EXPECT_EQ(readValue(db(), u"select DWYL from deRCJF where ID=?"_s, {custom}).toDouble(), 2.0);
}

TEST_F(BookComponentsTest, AddedResourceComesLastWithoutChangingTheCosts)
{
    // S1 gets PX 8, after R9's 7, so the order counts every component row and not only the listed
    // ones. It is non-standard with consumption 0, so no cost moves.
    const BookComponentOutcome outcome = m_components.addResource(u"Q1"_s, u"S1"_s);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(readValue(db(), u"select DH||'/'||PX||'/'||DWYL||'/'||BZ from deRCJF where ID=?"_s,
                        {outcome.componentId}).toString(),
              u"S1/8/0.0/0"_s);
    expectCosts(u"Q1"_s, {170, 115.5, 14.5, 40});
}

TEST_F(BookComponentsTest, ReplacementRepricesBothKinds)
{
    // The replaced row keeps its id and its consumption of 1.25. For J2, RG loses 1.25×12.4 = 15.5
    // down to 100 and JX gains 12.5 up to 52.5, so JJ = 100 + 14.5 + 52.5 = 167.
    const std::tuple<const char *, Costs> cases[] = {
        {"R3", {179.5, 125, 14.5, 40}},  // 100 + 1.25×20
        {"J2", {167, 100, 14.5, 52.5}},  // labour loses 15.50, machines gain 1.25×10
    };
    for (const auto &[code, expected] : cases) {
        SCOPED_TRACE(code);
        const qint64 id = componentId(u"Q1"_s, u"R2"_s);
        const BookComponentOutcome outcome = m_components.replaceResource(id, QString::fromLatin1(code));
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(readValue(db(), u"select BZ from deRCJF where ID=?"_s, {id}).toInt(), 0);
        expectCosts(u"Q1"_s, expected);
        // The code and standard flag are restored through SQL because the replacement marked the
        // row BZ 0.
        ASSERT_EQ(scriptError(db(), u"update deRCJF set DH='R2',BZ=1 where ID=%1; update deB set JJ=170,RG=115.5,"
                                    "CL=14.5,JX=40 where BH='Q1';"_s.arg(id)),
                  QString());
    }
}

TEST_F(BookComponentsTest, ResourceTheQuotaHasOrTheBookLacksIsRefused)
{
    const QStringList before = codesInOrder(u"Q1"_s);
    // C1 is already a component of Q1, so replacing R2 with it would duplicate a resource.
    const BookComponentOutcome replaced = m_components.replaceResource(componentId(u"Q1"_s, u"R2"_s), u"C1"_s);
    EXPECT_FALSE(replaced.ok);
    EXPECT_EQ(replaced.message, u"已经有该材机［C1］，不能进行替换。"_s);
    const BookComponentOutcome added = m_components.addResource(u"Q1"_s, u"R1"_s);
    EXPECT_EQ(added.message, u"已经有该材机［R1］，不能进行添加。"_s);
    // R9 is not a resource of the 10技改 book, so it cannot be added to Q2.
    const BookComponentOutcome foreign = m_components.addResource(u"Q2"_s, u"R9"_s);
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(codesInOrder(u"Q1"_s), before);
    EXPECT_EQ(codesInOrder(u"Q2"_s), (QStringList{u"R1"_s, u"C1"_s}));
    expectCosts(u"Q1"_s, {170, 115.5, 14.5, 40});
}

TEST_F(BookComponentsTest, DeletingTheOnlyLabourClearsItsCostAndClosesTheOrder)
{
    // Q2 is left with C1 only, so RG drops to 0 and JJ = 0 + 3 + 0 = 3. C1's PX moves from 2 to 1,
    // leaving no gap, and the returned id is C1's, the row now in the removed one's place.
    const BookComponentOutcome outcome = m_components.removeComponent(componentId(u"Q2"_s, u"R1"_s));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    expectCosts(u"Q2"_s, {3, 0, 3, 0});
    EXPECT_EQ(readValue(db(), u"select PX from deRCJF where BH='Q2' and DH='C1'"_s).toInt(), 1);
    EXPECT_EQ(outcome.componentId, componentId(u"Q2"_s, u"C1"_s));
}

} // namespace

namespace {

TEST_F(BookComponentsTest, ASimilarQuotaLendsItsCostsAndComponents)
{
    // The first argument is the quota being filled and the second the one copied from. Q2 takes
    // Q1's name, costs and component order.
    const BookComponentOutcome outcome = m_components.copySimilar(u"Q2"_s, u"Q1"_s);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    expectCosts(u"Q2"_s, {170, 115.5, 14.5, 40});
    EXPECT_EQ(readValue(db(), u"select XM from deB where BH='Q2'"_s).toString(), u"立杆"_s);
    EXPECT_EQ(codesInOrder(u"Q2"_s), codesInOrder(u"Q1"_s));
    // 9.75 is the sum of all seven of Q1's consumptions, R9's 1 included. Every copied row gets
    // bzDWYL 0 and BZ 0, so the copies are non-standard.
    EXPECT_EQ(readValue(db(), u"select sum(DWYL)||'/'||sum(bzDWYL)||'/'||sum(BZ) from deRCJF where BH='Q2'"_s)
                  .toString(),
              u"9.75/0.0/0"_s);
}

TEST_F(BookComponentsTest, CopyingFromNothingOrIntoAStandardQuotaIsRefused)
{
    // The source is missing, is the quota itself, or the target Q1 is standard (BZ 1). Each is
    // refused, and neither quota changes.
    const std::pair<QString, QString> cases[] = {
        {u"Q2"_s, u"NONE"_s}, {u"Q2"_s, u"Q2"_s}, {u"Q1"_s, u"Q2"_s}};
    for (const auto &[quota, source] : cases) {
        SCOPED_TRACE(QString(quota + u" from "_s + source).toStdString());
        EXPECT_FALSE(m_components.copySimilar(quota, source).ok);
    }
    EXPECT_EQ(codesInOrder(u"Q2"_s), (QStringList{u"R1"_s, u"C1"_s}));
    expectCosts(u"Q2"_s, {83, 80, 3, 0});
    expectCosts(u"Q1"_s, {170, 115.5, 14.5, 40});
}

} // namespace
